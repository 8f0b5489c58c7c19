#!/usr/bin/env bash
# Times `periscans-cli search --text` against `rg -F -i -l` and `grep -r -F -i -l` on the same
# generated collection, with every file in the page cache, in interleaved pairs (ours, the other,
# ours, the other, ...: scripts/bench_pairs.py), and prints the medians of the pairs' ratios of
# wall and processor time. Cyrillic phrases go to rg with `-E windows-1251` and to grep (in the C
# locale, which folds no Cyrillic) as Windows-1251 bytes. Then times the main window's text search
# (build/bench/window_search_driver: the window on the offscreen platform, the Search page's
# search started and awaited) against `periscans-cli search --text`, checks that both list the
# same issues and prints the ratio. Last, `search --text --context`
# against `search --text` in interleaved pairs: what the found text adds; and the window's search
# with its found text against the engine's with the found text (window_search_driver --context),
# and what showing an issue with its found text then takes.
#
#   scripts/bench_search.sh [DIR]
#
# DIR (default build/bench-collection) is generated on first use: ISSUES issues (default 300) of
# 100 articles of about ARTICLE_KB KB (default 20) of Windows-1251 HTML each. RUNS (default 10)
# sets the runs (pairs) per command; WINDOW=0 leaves out the window's part. Needs a build
# (build/src/cli/periscans-cli, build/bench/window_search_driver), hyperfine, grep, rg and iconv.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
cli="$root/build/src/cli/periscans-cli"
window="$root/build/bench/window_search_driver"
dir="${1:-$root/build/bench-collection}"
issues="${ISSUES:-300}"
kb="${ARTICLE_KB:-20}"
runs="${RUNS:-10}"

[ -x "$cli" ] || { echo "build periscans-cli first (cmake --build build)" >&2; exit 1; }
with_window="${WINDOW:-1}"
[ "$with_window" = 0 ] || [ -x "$window" ] || { echo "build the window driver first (cmake --build build)" >&2; exit 1; }
for tool in hyperfine grep rg python3 iconv; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

marker="$dir/.generated-$issues-$kb"
if [ ! -f "$marker" ]; then
  echo "Generating $issues issues x 100 articles x ${kb} KB in $dir ..."
  rm -rf "$dir"
  python3 scripts/gen_collection.py --issues "$issues" --articles --article-kb "$kb" "$dir"
  touch "$marker"
fi

# The program's settings from a private registry file: the default journal types, nothing of the user's.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PERISCANS_REGISTRY="$work/registry.reg"
"$cli" catalogue "$dir" >/dev/null

files=$(find "$dir" -type f | wc -l)
bytes=$(du -sb "$dir" | cut -f1)
echo "Collection: $files files, $((bytes / 1048576)) MB; $(nproc) processors"
# Everything into the page cache.
find "$dir" -type f -print0 | xargs -0 cat >/dev/null

echo "machine load: $(uptime | sed 's/.*load average/load average/')"
printf '\nInterleaved pairs, %s per command: medians of wall and processor time (user + system), and the\n' "$runs"
printf 'medians of the ratios pair by pair (ours / the other: below 1 is faster than it):\n'
printf '%-14s %15s %15s %15s | %10s %10s | %10s %10s\n' "phrase" "periscans" "rg" "grep" "/rg wall" "/rg cpu" \
  "/grep wall" "/grep cpu"
# A common Latin word, a phrase on a tag, a rare phrase, phrases found nowhere (two beginning with a
# rare letter, one with a common one), a common Cyrillic word and a Cyrillic phrase found nowhere.
for phrase in "windows" "pentium 4" "zyxel omni" "quasar" "qwertyuiop" "absent phrase" "сеть" "пароль сети"; do
  rg_encoding=""
  grep_phrase="$phrase"
  if printf '%s' "$phrase" | LC_ALL=C grep -q '[^ -~]'; then
    rg_encoding="-E windows-1251 "
    grep_phrase=$(printf '%s' "$phrase" | iconv -f UTF-8 -t WINDOWS-1251)
  fi
  python3 scripts/bench_pairs.py --ignore-failure --runs "$runs" --json "$work/rg.json" \
    periscans "'$cli' search --text '$dir' '$phrase' >/dev/null" \
    rg "rg $rg_encoding-F -i -l '$phrase' '$dir' >/dev/null" >/dev/null
  python3 scripts/bench_pairs.py --ignore-failure --runs "$runs" --json "$work/grep.json" \
    periscans "'$cli' search --text '$dir' '$phrase' >/dev/null" \
    grep "env LC_ALL=C grep -r -F -i -l '$grep_phrase' '$dir' >/dev/null" >/dev/null
  hits=$("$cli" search --text "$dir" "$phrase" |
    python3 -c 'import json,sys; d=json.load(sys.stdin); print(sum(len(i["found"]) for i in d["issues"]))')
  # shellcheck disable=SC2086
  rgfiles=$(rg $rg_encoding-F -i -l "$phrase" "$dir" | wc -l || true)
  python3 - "$work/rg.json" "$work/grep.json" "$phrase" "$hits" "$rgfiles" <<'EOF'
import json, sys
rg, grep = (json.load(open(f)) for f in sys.argv[1:3])
side = lambda s: "%6.3fs (%5.3fs)" % (s["wall_median_s"], s["cpu_median_s"])
print("%-14s %s %s %s | %9.2fx %9.2fx | %9.2fx %9.2fx   articles found %s, files rg lists %s"
      % (sys.argv[3], side(rg["a"]), side(rg["b"]), side(grep["b"]), rg["ratio_wall"], rg["ratio_cpu"],
         grep["ratio_wall"], grep["ratio_cpu"], sys.argv[4], sys.argv[5]))
EOF
done
echo
echo "Articles found and files rg lists differ where the phrase stands in a tag or a tag splits it."
[ "$with_window" = 0 ] && exit 0

printf '\nThe main window'"'"'s text search against periscans-cli search --text. Whole processes (each builds the\n'
printf 'catalogue first; the window also starts Qt), then the search alone in the window'"'"'s process: the\n'
printf 'window'"'"'s search (worker, progress dialog, rows) against FullTextSearch called directly, in turn:\n'
printf '%-11s %9s %9s %8s | %9s %9s %8s %8s\n' "phrase" "window" "cli" "ratio" "search" "engine" "wall" "cpu"
for phrase in "windows" "pentium 4" "zyxel omni" "qwertyuiop"; do
  hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/w.json" \
    -n window "QT_QPA_PLATFORM=offscreen '$window' '$dir' '$phrase'" \
    -n cli "'$cli' search --text '$dir' '$phrase'" >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
  QT_QPA_PLATFORM=offscreen "$window" --compare "$runs" "$dir" "$phrase" 2>/dev/null >"$work/window.json"
  "$cli" search --text "$dir" "$phrase" >"$work/cli.json"
  python3 - "$work/w.json" "$phrase" "$work/window.json" "$work/cli.json" <<'EOF'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
window, cli = res["window"]["median"], res["cli"]["median"]
inner = json.load(open(sys.argv[3]))
engine = [i["index"] for i in json.load(open(sys.argv[4]))["issues"]]
if inner["issues"] != engine:
    sys.exit("%s: the window lists %s, periscans-cli %s" % (sys.argv[2], inner["issues"], engine))
print("%-11s %8.3fs %8.3fs %7.2fx | %8.3fs %8.3fs %7.2fx %7.2fx   issues listed %d (the same)"
      % (sys.argv[2], window, cli, window / cli, inner["searchSeconds"], inner["engineSeconds"],
         inner["searchSeconds"] / inner["engineSeconds"], inner["searchCpuSeconds"] / inner["engineCpuSeconds"],
         len(engine)))
EOF
done
echo
echo "Search alone, window/engine <= 1.10: the window adds at most 10% to the engine's time (processor time is"
echo "the steadier figure on a shared machine). Medians of $runs runs."

printf '\nThe found text: periscans-cli search --text --context against search --text, interleaved pairs\n'
printf '(a rare phrase, a Cyrillic word in nearly every article, a phrase found nowhere):\n'
for phrase in "zyxel omni" "программа" "qwertyuiop"; do
  echo "== $phrase"
  python3 scripts/bench_pairs.py --runs "$runs" --warmup 1 \
    context "'$cli' search --text --context '$dir' '$phrase' >/dev/null" \
    plain "'$cli' search --text '$dir' '$phrase' >/dev/null"
done
echo
echo "context/plain <= 1.15: the found text adds at most 15% (medians of the ratios of $runs pairs)."
[ "$with_window" = 0 ] && exit 0

printf '\nThe window'"'"'s search with its found text (its lines on: the search takes the found text of every\n'
printf 'article it finds, from the press to the end) against the engine'"'"'s with the found text of every\n'
printf 'article it finds (as search --text --context takes it), in turn in the window'"'"'s process; then, apart,\n'
printf 'showing the first issue listed (picked, its articles painted with their found text):\n'
printf '%-11s %9s %9s %8s %8s %9s\n' "phrase" "window" "engine" "wall" "cpu" "show"
for phrase in "zyxel omni" "программа" "qwertyuiop"; do
  QT_QPA_PLATFORM=offscreen "$window" --context --compare "$runs" "$dir" "$phrase" 2>/dev/null >"$work/window.json"
  python3 - "$work/window.json" "$phrase" <<'EOF2'
import json, sys
r = json.load(open(sys.argv[1]))
show = "%8.4fs" % r["showSeconds"] if "showSeconds" in r else "%9s" % "-"
print("%-11s %8.3fs %8.3fs %7.2fx %7.2fx %s" % (sys.argv[2], r["searchSeconds"], r["engineSeconds"],
      r["searchSeconds"] / r["engineSeconds"], r["searchCpuSeconds"] / r["engineCpuSeconds"], show))
EOF2
done
echo
echo "window/engine <= 1.10 with the found text. Medians of $runs runs."
