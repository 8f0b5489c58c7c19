#!/usr/bin/env bash
# Builds the catalogue of a generated collection of 1,000 issues and, in the same run, merely reads
# the bytes of the same contents files; prints both times and their ratio (target: at most 1.5).
#
#   scripts/bench_catalogue.sh [BUILD_DIR] [ISSUES]
#
# The collection is generated once into $BUILD_DIR/bench-collection-$ISSUES and kept for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
issues=${2:-1000}
collection="$build/bench-collection-$issues"

if [ ! -x "$build/bench/catalogue_bench" ]; then
  cmake --build "$build" --target catalogue_bench
fi
if [ ! -d "$collection" ]; then
  python3 scripts/gen_collection.py --issues "$issues" "$collection.tmp"
  mv "$collection.tmp" "$collection"
fi

# Repetitions of the three benchmarks are interleaved so that a change in the machine's load
# touches all of them alike; the medians are compared. CPU time is the whole process's.
reps=${PERISCANS_BENCH_REPETITIONS:-9}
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
print("median of %s runs; CPU time of the whole process" % sys.argv[2])
print("issues:                      %d" % medians["BM_BuildCatalogue/threads:1"]["issues"])
print("contents bytes:              %d" % read["bytes"])
print("read contents bytes:         %8.2f ms wall  %8.2f ms CPU" % (read["real_time"], read["cpu_time"]))
for threads in (1, 2):
    build = medians["BM_BuildCatalogue/threads:%d" % threads]
    print("build catalogue, %d thread%s:  %8.2f ms wall  %8.2f ms CPU   ratio %5.2f wall  %5.2f CPU"
          % (threads, " " if threads == 1 else "s", build["real_time"], build["cpu_time"],
             build["real_time"] / read["real_time"], build["cpu_time"] / read["cpu_time"]))
print("target: build <= 1.5 x read")
PY
