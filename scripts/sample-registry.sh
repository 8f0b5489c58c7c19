#!/usr/bin/env bash
# Writes a registry file whose working directory ("Journals") is DIR, unless the file already
# names one. Usage: sample-registry.sh DIR REGISTRY_FILE
set -euo pipefail
dir="$(cd "$1" && pwd)"
reg="$2"
if [ -f "$reg" ] && grep -q '^"Journals"=' "$reg"; then exit 0; fi
pattern="$dir/*"
escaped="${pattern//\\/\\\\}"
escaped="${escaped//\"/\\\"}"
if LC_ALL=C grep -q '[^ -~]' <<<"$pattern"; then
  # Not printable ASCII: store the bytes as hex(1).
  value="hex(1):$(printf '%s' "$pattern" | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//;s/,$//')"
else
  value="\"$escaped\""
fi
mkdir -p "$(dirname "$reg")"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant\\Settings]\n"Journals"=%s\n\n' "$value" >"$reg"
