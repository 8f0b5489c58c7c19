#!/usr/bin/env bash
# Paints the article list of an ordinary issue (100 titles with summaries) and of the same issue
# whose first title is 10 MB on one line, in one run, and prints the times and their ratio (target:
# a few times, not thousands). With --peer it also times Qt's drawText of that whole title once,
# which is what laying the title out in full costs on every paint.
#
#   scripts/bench_article_view.sh [--peer] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
peer=0
if [ "${1:-}" = "--peer" ]; then
  peer=1
  shift
fi
build=${1:-build}
if [ ! -x "$build/bench/article_view_bench" ]; then
  cmake --build "$build" --target article_view_bench
fi
filter='BM_Repaint|BM_FirstPaint'
if [ "$peer" = 1 ]; then
  filter="$filter|BM_DrawTextWholeTitle"
fi
reps=${PERISCANS_BENCH_REPETITIONS:-5}
json=$("$build/bench/article_view_bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null)

python3 - "$json" "$reps" <<'PY'
import json, sys
medians = {}
for b in json.loads(sys.argv[1])["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b
print("median of %s runs, milliseconds (wall / CPU)" % sys.argv[2])
for kind in ("BM_Repaint", "BM_FirstPaint"):
    plain, huge = medians[kind + "/huge:0"], medians[kind + "/huge:1"]
    print("%-14s ordinary %8.2f / %8.2f   10 MB title %8.2f / %8.2f   ratio %.1f (CPU %.1f)" % (
        kind[3:], plain["real_time"], plain["cpu_time"], huge["real_time"], huge["cpu_time"],
        huge["real_time"] / plain["real_time"], huge["cpu_time"] / plain["cpu_time"]))
peer = [b for name, b in medians.items() if name.startswith("BM_DrawTextWholeTitle")]
if peer:
    repaint = medians["BM_Repaint/huge:1"]
    print("drawText of the whole title %8.0f / %8.0f   = %.0f repaints" % (
        peer[0]["real_time"], peer[0]["cpu_time"], peer[0]["real_time"] / repaint["real_time"]))
PY
