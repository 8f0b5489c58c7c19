#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR (prefix /usr/local) and checks the installed tree:
# programs, launcher, sample collection, menu entry, icons, AppStream metainfo, manual pages and
# the package's copyright and changelog, each validated with the desktop's own tools. Then runs
# the launcher with a temporary HOME: once with the installed program (offscreen, ending as soon
# as its window is up), then with a stand-in that reports its current directory and arguments.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1
source=$2
app_id=$3
prefix=/usr/local

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # WHAT ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then fail "$1: got [$2], expected [$3]"; fi
}

DESTDIR="$tmp/dest" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$tmp/dest$prefix"

# --- the installed tree
for f in bin/Periscans bin/UnInstallPS bin/periscans-cli bin/periscans; do
  if [ ! -f "$root/$f" ] || [ ! -x "$root/$f" ]; then fail "$f is not an installed program"; fi
done
for f in share/periscans/Readme.htm share/periscans/journals/izone57/frame/left.htm \
  share/periscans/journals/release12/pages/materials.htm \
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app_id.svg share/doc/periscans/copyright; do
  [ -s "$root/$f" ] || fail "$f is missing"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  # Width and height are the two big-endian words after the PNG signature and "IHDR".
  dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  expect_eq "icon $size" "$dims" "${size}x${size}"
done

desktop="$root/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$app_id.metainfo.xml" >"$tmp/appstream.txt" 2>&1 ||
  { cat "$tmp/appstream.txt" >&2; fail "appstreamcli validate"; }
expect_eq "menu entry's command" "$(sed -n 's/^Exec=//p' "$desktop")" periscans
expect_eq "menu entry's icon" "$(sed -n 's/^Icon=//p' "$desktop")" "$app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo does not name the menu entry"
# Manual pages and the changelog: gzipped with neither name nor time stamp (byte 3 without the
# name flag, bytes 4-7 zero), so that a package made again is the same; no groff warning (-k
# reads the UTF-8 pages as man does).
for f in man/man1/Periscans.1 man/man1/periscans.1 man/man1/UnInstallPS.1 man/man1/periscans-cli.1 \
  man/ru/man1/Periscans.1 man/ru/man1/periscans.1 man/ru/man1/UnInstallPS.1 doc/periscans/changelog; do
  gz="$root/share/$f.gz"
  if ! gzip -t "$gz" 2>/dev/null; then
    fail "$f.gz is missing or not gzipped"
    continue
  fi
  expect_eq "$f.gz header" "$(od -An -tu1 -j3 -N5 "$gz" | tr -s ' ')" " 0 0 0 0 0"
  case $f in
    man/*) expect_eq "$f warnings" "$(zcat "$gz" | groff -k -man -Tutf8 -ww -z 2>&1)" "" ;;
  esac
done

# --- the launcher starting the installed program, with the settings where they always are
home="$tmp/home"
mkdir -p "$home/.config/Periscans"
bash "$source/scripts/sample-registry.sh" "$root/share/periscans/journals" "$home/.config/Periscans/registry.reg"
clean_env=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u PERISCANS_REGISTRY HOME="$home")
if ! "${clean_env[@]}" QT_QPA_PLATFORM=offscreen PERISCANS_EXIT_AFTER_SHOWN=1 \
  "$root/bin/periscans" >"$tmp/run.txt" 2>&1; then
  cat "$tmp/run.txt" >&2
  fail "the launcher did not start Periscans"
fi
folder="$home/.local/share/Periscans"
expect_eq "data folder mode" "$(stat -c %a "$folder")" 700
expect_eq "Readme.htm" "$(readlink -f "$folder/Readme.htm")" "$(readlink -f "$root/share/periscans/Readme.htm")"
grep -q '^"Size"=' "$home/.config/Periscans/registry.reg" || fail "the program did not keep its settings in ~/.config"
[ ! -e "$folder/registry.reg" ] || fail "settings written to the data folder"

# --- the launcher's rules, with a stand-in for the program
# A new file, not the program's rewritten in place: the program that has just ended may still be
# mapped for a moment, and writing to it then fails with "Text file busy".
rm -f "$root/bin/Periscans"
cat >"$root/bin/Periscans" <<'STANDIN'
#!/bin/sh
pwd
for a in "$@"; do echo "arg:$a"; done
STANDIN
chmod 755 "$root/bin/Periscans"
launch() {  # HOME XDG_DATA_HOME ARGS...: the stand-in's output, run from $tmp/work
  local h=$1 x=$2
  shift 2
  (cd "$tmp/work" && env -u XDG_DATA_HOME HOME="$h" ${x:+XDG_DATA_HOME="$x"} "$root/bin/periscans" "$@")
}
mkdir -p "$tmp/work" && touch "$tmp/work/notes.txt"

out=$(launch "$tmp/h1" "$tmp/xdg" notes.txt "two words" missing.txt -style=fusion /abs)
expect_eq "XDG_DATA_HOME and arguments" "$out" "$tmp/xdg/Periscans
arg:$tmp/work/notes.txt
arg:two words
arg:missing.txt
arg:-style=fusion
arg:/abs"
expect_eq "made folder's mode" "$(stat -c %a "$tmp/xdg/Periscans")" 700
[ ! -e "$tmp/h1" ] || fail "HOME used although XDG_DATA_HOME was set"

expect_eq "relative XDG_DATA_HOME ignored" "$(launch "$tmp/h2" relative)" "$tmp/h2/.local/share/Periscans"

# A folder of the user's own keeps its mode and its own Readme.htm; a dangling link is renewed.
mkdir -p "$tmp/h3/.local/share/Periscans" && chmod 755 "$tmp/h3/.local/share/Periscans"
echo mine >"$tmp/h3/.local/share/Periscans/Readme.htm"
launch "$tmp/h3" "" >/dev/null
expect_eq "user's folder mode" "$(stat -c %a "$tmp/h3/.local/share/Periscans")" 755
expect_eq "user's Readme.htm" "$(cat "$tmp/h3/.local/share/Periscans/Readme.htm")" mine
mkdir -p "$tmp/h4/.local/share/Periscans"
ln -s "$tmp/gone/Readme.htm" "$tmp/h4/.local/share/Periscans/Readme.htm"
launch "$tmp/h4" "" >/dev/null
[ -f "$tmp/h4/.local/share/Periscans/Readme.htm" ] || fail "dangling Readme.htm link not renewed"

if (cd "$tmp/work" && env -u HOME -u XDG_DATA_HOME "$root/bin/periscans" >/dev/null 2>"$tmp/err.txt"); then
  fail "started without HOME"
fi
grep -q "HOME is not set" "$tmp/err.txt" || fail "no message without HOME"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree and launcher: all checks passed"
