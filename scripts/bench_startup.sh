#!/usr/bin/env bash
# The window's start-up: from starting Periscans on a generated collection until its issue list
# has been painted with the issues (PERISCANS_EXIT_AFTER_SHOWN=measure ends the process there,
# without closing the window), against the same catalogue build with no window and no output
# (bench/catalogue_once_bench, which ends as soon as the catalogue is built). The two run in turn
# (scripts/bench_pairs.py) after a warm-up run of each; prints the medians, their ratio (target: at
# most 1.3) and the window's peak memory (target at 10,000 issues: at most 100 MiB). Then, for
# scale, the same build against a bare Qt window with a list of as many rows (bench/bare_window):
# what Qt alone takes to show a list, with no catalogue at all.
#
#   scripts/bench_startup.sh [BUILD_DIR] [ISSUES ...]     (default: build 1000; QT_QPA_PLATFORM
#                                                          defaults to offscreen)
# PERISCANS_BENCH_RUNS sets the number of pairs (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench_common.sh
bench_args "$@"
runs=${PERISCANS_BENCH_RUNS:-7}
for target in Periscans catalogue_once_bench bare_window; do
  cmake --build "$build" --target "$target" >/dev/null
done
root=$(pwd)
gui="$(cd "$build" && pwd)/src/app/Periscans"
peer="$(cd "$build" && pwd)/bench/catalogue_once_bench"
bare="$(cd "$build" && pwd)/bench/bare_window"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for issues in "${sizes[@]}"; do
  collection=$(cd "$root" && bench_collection "$build" "$issues")
  collection=$(cd "$collection" && pwd)
  rm -f "$tmp/registry.reg"
  bash scripts/sample-registry.sh "$collection" "$tmp/registry.reg"
  mkdir -p "$tmp/cwd"  # the favourites file of the runs
  echo "== $issues issues"
  (cd "$tmp/cwd" && PERISCANS_REGISTRY="$tmp/registry.reg" python3 "$root/scripts/bench_pairs.py" \
    --runs "$runs" --json "$tmp/result.json" \
    "window to its issue list" "env PERISCANS_EXIT_AFTER_SHOWN=measure '$gui' >/dev/null 2>&1" \
    "catalogue build, no output" "'$peer'")
  python3 - "$tmp/result.json" "$issues" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print("target: ratio <= 1.30 (%s); window peak %.1f MiB (at 10,000 issues: <= 100 MiB)"
      % ("met" if r["ratio_wall"] <= 1.3 else "missed", r["a"]["peak_median_mib"]))
PY
  echo "-- for scale: a bare Qt window with $issues rows, no catalogue"
  (cd "$tmp/cwd" && PERISCANS_REGISTRY="$tmp/registry.reg" python3 "$root/scripts/bench_pairs.py" \
    --runs "$runs" --json "$tmp/bare.json" \
    "bare Qt window to its list" "'$bare' $issues >/dev/null 2>&1" \
    "catalogue build, no output" "'$peer'")
done
