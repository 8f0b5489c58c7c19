#!/usr/bin/env bash
# Prepares a private place to run Periscans on the bundled sample collection, leaving the user's
# own settings and the repository's files alone:
#   build/sample-run/              the program's current directory (Readme.htm, SelFold.dat)
#   build/sample-run/registry.reg  its registry, whose "Journals" names examples/journals
# Prints the directory. Usage: sample-env.sh [ROOT]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
run="$root/build/sample-run"
mkdir -p "$run"
cp "$root/examples/Readme.htm" "$run/Readme.htm" 2>/dev/null || true
bash "$root/scripts/sample-registry.sh" "$root/examples/journals" "$run/registry.reg"
if [ ! -e "$run/SelFold.dat" ]; then
  python3 "$root/scripts/sample-favourites.py" "$root/examples/journals" "$run/SelFold.dat"
fi
echo "$run"
