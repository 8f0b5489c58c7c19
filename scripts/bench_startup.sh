#!/usr/bin/env bash
# Start-up cost of the window: the time from starting Periscans on a generated 1,000-issue
# collection until its window shows the issue list (PERISCANS_EXIT_AFTER_SHOWN=1 ends it there),
# against `periscans-cli catalogue` on the same collection. One warm-up run of each (file cache,
# first-start registry writes), then one timed run of each; prints both times and their ratio.
# Usage: bench_startup.sh [ISSUES]   (QT_QPA_PLATFORM defaults to offscreen)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
issues="${1:-1000}"
gui="$root/build/src/app/Periscans"
cli="$root/build/src/cli/periscans-cli"
for b in "$gui" "$cli"; do
  [ -x "$b" ] || { echo "build first: $b is missing" >&2; exit 2; }
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$root/scripts/gen_collection.py" "$tmp/journals" --issues "$issues" >/dev/null
bash "$root/scripts/sample-registry.sh" "$tmp/journals" "$tmp/registry.reg"
export PERISCANS_REGISTRY="$tmp/registry.reg"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$tmp"

seconds() {  # runs "$@" once and prints its wall-clock time in seconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" | awk '{ printf "%.4f\n", $1 / 1e6 }'
}

"$cli" catalogue "$tmp/journals" >/dev/null
PERISCANS_EXIT_AFTER_SHOWN=1 "$gui" >/dev/null
cli_s=$(seconds "$cli" catalogue "$tmp/journals")
gui_s=$(seconds env PERISCANS_EXIT_AFTER_SHOWN=1 "$gui")
echo "issues:                    $issues"
echo "periscans-cli catalogue:   ${cli_s} s"
echo "Periscans to issue list:   ${gui_s} s"
awk -v g="$gui_s" -v c="$cli_s" 'BEGIN { printf "ratio window/catalogue:    %.2f (target <= 1.30)\n", g / c }'
