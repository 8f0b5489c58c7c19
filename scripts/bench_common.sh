# Sourced by the benchmark scripts.

# Sets `build` and `sizes` from the arguments [BUILD_DIR] [ISSUES ...] (defaults: build, 1000)
# and prints how loaded the machine is.
bench_args() {
  build=${1:-build}
  shift || true
  sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(1000)
  echo "machine load: $(uptime | sed 's/.*load average/load average/')"
}

# The collection of ISSUES generated issues, made once and kept; prints its directory.
#   bench_collection BUILD_DIR ISSUES
bench_collection() {
  local build=$1 issues=$2
  local collection="$build/bench-collection-$issues"
  if [ ! -d "$collection" ]; then
    python3 scripts/gen_collection.py --issues "$issues" "$collection.tmp" >/dev/null
    mv "$collection.tmp" "$collection"
  fi
  echo "$collection"
}

# The contents page of every issue of a generated collection, NUL-separated, into FILE.
#   contents_list COLLECTION FILE
contents_list() {
  python3 - "$1" "$2" <<'PY'
import os, sys
sys.path.insert(0, "scripts")
from gen_collection import contents_layout
root, out = sys.argv[1], sys.argv[2]
with open(out, "wb") as f:
    for folder in sorted(os.listdir(root)):
        page = os.path.join(root, folder, contents_layout(folder))
        if os.path.isfile(page):
            f.write(page.encode() + b"\0")
PY
}
