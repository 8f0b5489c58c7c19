#!/usr/bin/env bash
# The text index against reading every file, on a generated collection of at least 2 GB of article
# text: each figure is the median of interleaved pairs (scripts/bench_pairs.py: ours, the other,
# ours, the other, ...), printed with its target and PASS or FAIL.
#
#   - a phrase found in few files (RARE): `periscans-cli search --text` with the index against
#     `search --text --no-index`, every file in the page cache (target <= 0.05x); then with the
#     article and index files dropped from the page cache before every run against `rg -F -i -l`
#     dropped alike (target <= 0.1x);
#   - a phrase found in nearly every file (COMMON): with the index against the scan (<= 1.05x);
#   - the index's size against the article bytes (<= 15%); the build's speed in MB (2^20 bytes) of
#     article text per second of processor time, that is per core busy (>= 50); an update after 1%
#     of the article files changed against a full build (<= 5%);
#   - when recoll is installed (recollindex, recollq): the build against `recollindex` and the
#     searches against `recollq`, as ratios (recoll with a configuration folder of its own).
#
# Before timing, each phrase is searched with and without the index and the two answers (JSON) must
# be the same.
#
#   scripts/bench_index.sh [DIR]
#
# DIR (default build/bench-index-collection) is generated on first use and kept: ISSUES issues
# (default 1000) of 100 articles of about ARTICLE_KB KB (default 22) of Windows-1251 HTML each,
# about 2.1 GiB of article text. RUNS (default 7) pairs per search figure, BUILD_RUNS (default 3)
# pairs of full build and update, RECOLL=0 leaves recoll out. DROP=all drops the whole page cache
# (echo 3 > /proc/sys/vm/drop_caches, as root; directories and file attributes too) instead of the
# files alone (posix_fadvise, the default, kind to others on a shared machine). The index is kept in
# a temporary XDG_CACHE_HOME, never the user's. Needs a build (build/src/cli/periscans-cli),
# python3, rg and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
cli="$root/build/src/cli/periscans-cli"
dir="${1:-$root/build/bench-index-collection}"
# Absolute, as recoll's configuration wants it.
mkdir -p "$(dirname "$dir")"
dir="$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")"
issues="${ISSUES:-1000}"
kb="${ARTICLE_KB:-22}"
runs="${RUNS:-7}"
build_runs="${BUILD_RUNS:-3}"
drop_mode="${DROP:-fadvise}"
rare="${RARE:-zyxel omni}"
common="${COMMON:-windows}"
files_py="$root/scripts/bench_index_files.py"

[ -x "$cli" ] || { echo "build periscans-cli first (cmake --build build)" >&2; exit 1; }
for tool in python3 rg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

marker="$dir/.generated-$issues-$kb"
if [ ! -f "$marker" ]; then
  need_kb=$((issues * 100 * kb * 13 / 10))
  free_kb=$(df -Pk "$(dirname "$dir")" | awk 'NR == 2 { print $4 }')
  [ "$free_kb" -gt "$need_kb" ] ||
    { echo "not enough room for the collection: $((need_kb / 1024)) MB wanted, $((free_kb / 1024)) MB free" >&2; exit 1; }
  echo "Generating $issues issues x 100 articles x ${kb} KB in $dir ..."
  rm -rf "$dir" "$dir.tmp"
  python3 scripts/gen_collection.py --issues "$issues" --articles --article-kb "$kb" "$dir.tmp"
  mv "$dir.tmp" "$dir"
  touch "$marker"
  # A build leaves out files modified in the last moments (their next change could keep the same
  # times); the figures are those of a collection at rest.
  sleep 3
fi

work="$(mktemp -d)"
stash="$work/stash"
# Whatever happens, the collection gets its original article files back.
trap 'python3 "$files_py" restore "$dir" "$stash"; rm -rf "$work"' EXIT
# The program's settings from a private registry file (the default journal types), the index in a
# private cache.
export PERISCANS_REGISTRY="$work/registry.reg"
export XDG_CACHE_HOME="$work/cache"
cache="$XDG_CACHE_HOME/Periscans"
"$cli" catalogue "$dir" >/dev/null

read -r article_files article_bytes < <(python3 "$files_py" article-bytes "$dir")
article_mib=$(python3 -c "print('%.1f' % ($article_bytes / 1048576))")
echo "Collection: $article_files article files, $article_mib MiB of article text; $(nproc) processors"
[ "$article_bytes" -ge 2000000000 ] || echo "(below 2 GB of article text: figures for trying the script out only)"
echo "machine load: $(uptime | sed 's/.*load average/load average/')"

case "$drop_mode" in
  all) drop="sync && echo 3 > /proc/sys/vm/drop_caches" ;;
  fadvise) drop="python3 '$files_py' drop '$dir' '$cache'" ;;
  *) echo "DROP is fadvise or all" >&2; exit 1 ;;
esac

passed=0
failed=0
# figure NAME VALUE OP TARGET UNIT: one line with the target and PASS or FAIL (OP is <= or >=).
figure() {
  local verdict
  if python3 -c "import sys; v, t = float(sys.argv[1]), float(sys.argv[3]); sys.exit(0 if (v <= t if sys.argv[2] == '<=' else v >= t) else 1)" "$2" "$3" "$4"; then
    verdict=PASS
    passed=$((passed + 1))
  else
    verdict=FAIL
    failed=$((failed + 1))
  fi
  printf '%-58s %10s %-6s  target %s %s %s  %s\n' "$1" "$2" "$5" "$3" "$4" "$5" "$verdict"
}
# field FILE KEY...: a number from a bench_pairs.py JSON file (keys separated by spaces).
field() {
  python3 -c "import json, sys; d = json.load(open(sys.argv[1]))
for k in sys.argv[2:]: d = d[k]
print('%.4g' % d)" "$@"
}
q() { printf "'%s'" "$1"; }

printf '\n== Building and updating the index (%s pairs of an update after 1%% of the article files changed\n' "$build_runs"
printf '   and a full build into an empty cache; article files in the page cache)\n'
python3 scripts/bench_pairs.py --runs "$build_runs" --warmup 1 --json "$work/build.json" \
  --prepare-a "python3 '$files_py' change '$dir' '$stash' 1 >/dev/null" \
  --prepare-b "python3 '$files_py' restore '$dir' '$stash' && rm -rf '$cache'" \
  "update" "'$cli' index '$dir' >/dev/null 2>&1" \
  "full build" "'$cli' index '$dir' >/dev/null 2>&1"
# The last run was a full build of the original files: the index is complete and fresh.
build_cpu=$(field "$work/build.json" b cpu_median_s)
build_wall=$(field "$work/build.json" b wall_median_s)
index_bytes=$(du -sb "$cache" | cut -f1)
figure "build: MB of article text per second per core" \
  "$(python3 -c "print('%.1f' % ($article_bytes / 1048576 / $build_cpu))")" ">=" 50 "MB/s"
echo "   (full build: ${build_wall}s wall, ${build_cpu}s processor time, $(python3 -c "print('%.1f' % ($article_bytes / 1048576 / $build_wall))") MB/s wall)"
figure "update after 1% of the files changed / full build" "$(field "$work/build.json" ratio_wall)" "<=" 0.05 "x"
figure "index size / article bytes" "$(python3 -c "print('%.2f' % (100 * $index_bytes / $article_bytes))")" "<=" 15 "%"
echo "   (index: $((index_bytes / 1048576)) MiB in $cache)"

printf '\n== The same answers with and without the index\n'
for phrase in "$rare" "$common"; do
  "$cli" search --text "$dir" "$phrase" >"$work/indexed.json" 2>"$work/indexed.log"
  "$cli" search --text --no-index "$dir" "$phrase" >"$work/scanned.json"
  # The index covers every file: a search that read some outside it says so on stderr.
  [ ! -s "$work/indexed.log" ] || { echo "   the index does not cover the collection:"; sed 's/^/   /' "$work/indexed.log"; }
  articles=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(sum(len(i["found"]) for i in d["issues"]))' \
    "$work/scanned.json")
  if cmp -s "$work/indexed.json" "$work/scanned.json"; then
    echo "   '$phrase': the same ($articles articles found)"
    passed=$((passed + 1))
  else
    echo "   '$phrase': DIFFERENT answers ($articles articles found by the scan)  FAIL"
    failed=$((failed + 1))
  fi
done

printf '\n== Searching (%s pairs each; the CLI builds the catalogue in each run)\n' "$runs"
find "$dir" "$cache" -type f -print0 | xargs -0 cat >/dev/null
for phrase in "$rare" "$common"; do
  echo "-- '$phrase', every file in the page cache: with the index / the scan"
  python3 scripts/bench_pairs.py --runs "$runs" --json "$work/warm.json" \
    "indexed" "'$cli' search --text '$dir' $(q "$phrase") >/dev/null 2>&1" \
    "scan" "'$cli' search --text --no-index '$dir' $(q "$phrase") >/dev/null" | sed 's/^/   /'
  if [ "$phrase" = "$rare" ]; then
    figure "phrase in few files, warm: indexed / scan" "$(field "$work/warm.json" ratio_wall)" "<=" 0.05 "x"
    # Both sides build the catalogue first (every contents page read): what that alone takes, and
    # the ratio of what the searches take beyond it (medians of other runs: a guide, not a figure).
    python3 scripts/bench_pairs.py --runs "$runs" --json "$work/catalogue.json" \
      "catalogue" "'$cli' catalogue '$dir' >/dev/null" \
      "indexed" "'$cli' search --text '$dir' $(q "$phrase") >/dev/null 2>&1" >/dev/null
    python3 - "$work/catalogue.json" "$work/warm.json" <<'PY'
import json, sys
cat, warm = (json.load(open(f)) for f in sys.argv[1:3])
c = cat["a"]["wall_median_s"]
i, s = warm["a"]["wall_median_s"], warm["b"]["wall_median_s"]
print("   (the catalogue alone: %.3fs, %.2fx the scan; beyond it, indexed %.3fs / scan %.3fs = %.3fx)"
      % (c, c / s, i - c, s - c, (i - c) / (s - c) if s > c else float("nan")))
PY
  else
    figure "phrase in nearly every file, warm: indexed / scan" "$(field "$work/warm.json" ratio_wall)" "<=" 1.05 "x"
  fi
done
echo "-- '$rare', article and index files dropped from the page cache ($drop_mode) before every run: with the index / rg"
python3 scripts/bench_pairs.py --runs "$runs" --ignore-failure --json "$work/cold.json" --prepare "$drop" \
  "indexed, cold" "'$cli' search --text '$dir' $(q "$rare") >/dev/null 2>&1" \
  "rg -F -i -l, cold" "rg -F -i -l $(q "$rare") '$dir' >/dev/null" | sed 's/^/   /'
figure "phrase in few files, cold: indexed / rg" "$(field "$work/cold.json" ratio_wall)" "<=" 0.1 "x"

if [ "${RECOLL:-1}" != 0 ] && command -v recollindex >/dev/null && command -v recollq >/dev/null; then
  printf '\n== recoll (its own configuration folder; ratios ours / recoll, no targets)\n'
  conf="$work/recoll"
  mkdir -p "$conf"
  cat >"$conf/recoll.conf" <<EOF
topdirs = $dir
skippedNames = .generated-*
noaspell = 1
EOF
  echo "-- a full build into an empty cache against recollindex -z into an empty folder (1 pair)"
  python3 scripts/bench_pairs.py --runs 1 --warmup 0 --ignore-failure --json "$work/recoll-build.json" \
    --prepare-a "rm -rf '$cache'" --prepare-b "rm -rf '$conf/xapiandb'" \
    "periscans-cli index" "'$cli' index '$dir' >/dev/null 2>&1" \
    "recollindex" "recollindex -c '$conf' -z >'$work/recollindex.log' 2>&1" | sed 's/^/   /'
  echo "   build / recollindex: $(field "$work/recoll-build.json" ratio_wall)x wall, $(field "$work/recoll-build.json" ratio_cpu)x processor time; recoll's index $(($(du -sb "$conf" | cut -f1) / 1048576)) MiB"
  find "$dir" "$cache" "$conf" -type f -print0 | xargs -0 cat >/dev/null
  for phrase in "$rare" "$common"; do
    echo "-- '$phrase', warm: with the index / recollq (the phrase, every result)"
    python3 scripts/bench_pairs.py --runs "$runs" --ignore-failure --json "$work/recollq.json" \
      "indexed" "'$cli' search --text '$dir' $(q "$phrase") >/dev/null 2>&1" \
      "recollq" "recollq -c '$conf' -b -n 0 $(q "\"$phrase\"") >/dev/null 2>&1" | sed 's/^/   /'
    listed=$(recollq -c "$conf" -b -n 0 "\"$phrase\"" 2>/dev/null | grep -c '^file://' || true)
    echo "   indexed / recollq: $(field "$work/recollq.json" ratio_wall)x wall (recollq lists $listed files)"
  done
else
  printf '\n(recoll is not installed or RECOLL=0: its figures are left out)\n'
fi

printf '\n%d figures met their targets, %d missed\n' "$passed" "$failed"
