#!/usr/bin/env bash
# Installs what is missing, builds, and starts Periscans on the bundled sample collection.
# The program's settings go to a private registry file (build/sample-config/registry.reg), so the
# user's own settings are not touched; it runs in examples/, where its Readme.htm lies.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
root="$(pwd)"
config="$root/build/sample-config"
mkdir -p "$config"
export PERISCANS_REGISTRY="$config/registry.reg"
bash scripts/sample-registry.sh "$root/examples/journals" "$PERISCANS_REGISTRY"
cd "$root/examples"
exec "$root/build/src/app/Periscans" "$@"
