#!/usr/bin/env bash
# `periscans-cli catalogue` on generated collections against `cat` of the same contents files, in
# one run, the two in turn (scripts/bench_pairs.py): medians of the wall times, their ratio
# (target: at most 1.5) and the command's peak memory (target: at most 64 MiB + 1 KB per issue).
#
#   scripts/bench_cli.sh [BUILD_DIR] [ISSUES ...]      (default: build 1000)
#
# Each collection is generated once into $BUILD_DIR/bench-collection-$ISSUES and kept.
# PERISCANS_BENCH_RUNS sets the number of pairs (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench_common.sh
bench_args "$@"
runs=${PERISCANS_BENCH_RUNS:-7}
[ -x "$build/src/cli/periscans-cli" ] || cmake --build "$build" --target periscans-cli
cli="$(cd "$build" && pwd)/src/cli/periscans-cli"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export PERISCANS_REGISTRY="$tmp/registry.reg"  # the default journal types, written on first use
for issues in "${sizes[@]}"; do
  collection=$(bench_collection "$build" "$issues")
  contents_list "$collection" "$tmp/pages"
  echo "== $issues issues ($(du -shL "$collection" | cut -f1) on disk)"
  python3 scripts/bench_pairs.py --runs "$runs" --json "$tmp/result.json" \
    "periscans-cli catalogue" "'$cli' catalogue '$collection' >/dev/null" \
    "cat of the contents files" "xargs -0 -a '$tmp/pages' cat >/dev/null"
  python3 - "$tmp/result.json" "$issues" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
issues = int(sys.argv[2])
limit = 64 + issues / 1024.0
print("target: ratio <= 1.50 (%s); peak %.1f MiB <= %.1f MiB (%s)"
      % ("met" if r["ratio_wall"] <= 1.5 else "missed", r["a"]["peak_median_mib"], limit,
         "met" if r["a"]["peak_median_mib"] <= limit else "missed"))
PY
done
