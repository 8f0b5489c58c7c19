#!/usr/bin/env bash
# Starts Periscans on the bundled sample collection under Xvfb, as scripts/run.sh does (private
# registry, favourites and current directory), and saves the screen as docs/screenshot.png; then
# it chooses the issue InternetZone57, clicks an article and saves docs/screenshot-issue.png.
# Usage: screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${1:-$root/docs/screenshot.png}"
bin="$root/build/src/app/Periscans"
if [ ! -x "$bin" ] || ! command -v import >/dev/null || ! command -v xvfb-run >/dev/null; then
  bash scripts/setup.sh
fi
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
cp "$root/examples/Readme.htm" "$run/Readme.htm"
bash scripts/sample-registry.sh "$root/examples/journals" "$run/registry.reg"
python3 scripts/sample-favourites.py "$root/examples/journals" "$run/SelFold.dat"
mkdir -p "$(dirname "$out")"

export PERISCANS_REGISTRY="$run/registry.reg" BIN="$bin" OUT="$out" RUN="$run" XDG_CACHE_HOME="$run/cache"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  cd "$RUN"
  QT_QPA_PLATFORM=xcb "$BIN" &
  pid=$!
  sleep "${SCREENSHOT_DELAY:-3}"
  import -window root -trim +repage "$OUT"
  w=$(xdotool search --name Foliant | head -1)
  xdotool mousemove --window "$w" 60 137 click 1
  sleep 1
  xdotool mousemove --window "$w" 640 102 click 1
  sleep 1
  import -window root -trim +repage "${OUT%.png}-issue.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
'
echo "$out"
