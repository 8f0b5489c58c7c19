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

json=$(PERISCANS_BENCH_COLLECTION="$collection" "$build/bench/catalogue_bench" \
  --benchmark_filter='BM_BuildCatalogue|BM_ReadContentsBytes' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json)

python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.loads(sys.argv[1])["benchmarks"] if b.get("aggregate_name") == "median"}
build = runs["BM_BuildCatalogue/real_time"]
read = runs["BM_ReadContentsBytes/real_time"]
print("issues:               %d" % build["issues"])
print("contents bytes:       %d" % read["bytes"])
print("build catalogue:      %8.2f ms wall  %8.2f ms CPU" % (build["real_time"], build["cpu_time"]))
print("read contents bytes:  %8.2f ms wall  %8.2f ms CPU" % (read["real_time"], read["cpu_time"]))
print("ratio build/read:     %8.2f   wall  %8.2f   CPU   (target <= 1.5)"
      % (build["real_time"] / read["real_time"], build["cpu_time"] / read["cpu_time"]))
PY
