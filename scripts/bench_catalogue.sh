#!/usr/bin/env bash
# Builds the catalogue of generated collections in-process and, in the same run, merely reads the
# bytes of the same contents files; prints both times and their ratio (target: at most 1.2).
#
#   scripts/bench_catalogue.sh [BUILD_DIR] [ISSUES ...]     (default: build 1000)
#
# Each collection is generated once into $BUILD_DIR/bench-collection-$ISSUES and kept.
# PERISCANS_BENCH_REPETITIONS sets the repetitions (default 9).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench_common.sh
bench_args "$@"
cmake --build "$build" --target catalogue_bench >/dev/null
reps=${PERISCANS_BENCH_REPETITIONS:-9}

for issues in "${sizes[@]}"; do
  collection=$(bench_collection "$build" "$issues")
  # Repetitions of the benchmarks are interleaved so that a change in the machine's load touches
  # all of them alike; the medians are compared. CPU time is the whole process's.
  json=$(PERISCANS_BENCH_COLLECTION="$collection" "$build/bench/catalogue_bench" \
    --benchmark_filter='BM_BuildCatalogue|BM_ReadContentsBytes' --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json)

  python3 - "$json" "$reps" <<'PY'
import json, sys
medians = {}
for b in json.loads(sys.argv[1])["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].split("/process_time")[0]] = b
read = medians["BM_ReadContentsBytes"]
print("== %d issues, %d contents bytes; median of %s runs, CPU time of the whole process"
      % (medians["BM_BuildCatalogue/threads:1"]["issues"], read["bytes"], sys.argv[2]))
print("read contents bytes:         %9.2f ms wall  %9.2f ms CPU" % (read["real_time"], read["cpu_time"]))
for threads in (1, 2):
    build = medians["BM_BuildCatalogue/threads:%d" % threads]
    print("build catalogue, %d thread%s:  %9.2f ms wall  %9.2f ms CPU   ratio %5.2f wall  %5.2f CPU"
          % (threads, " " if threads == 1 else "s", build["real_time"], build["cpu_time"],
             build["real_time"] / read["real_time"], build["cpu_time"] / read["cpu_time"]))
print("target: build <= 1.2 x read")
PY
done
