#!/usr/bin/env bash
# Installs what is missing, builds, and starts Periscans on the bundled sample collection.
# Settings, favourites and the program's current directory live in build/sample-run (see
# scripts/sample-env.sh), so the user's own settings are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
root="$(pwd)"
run="$(bash scripts/sample-env.sh "$root")"
export PERISCANS_REGISTRY="$run/registry.reg"
# The text index of the sample collection is kept beside its settings, not in ~/.cache.
export XDG_CACHE_HOME="$run/cache"
cd "$run"
exec "$root/build/src/app/Periscans" "$@"
