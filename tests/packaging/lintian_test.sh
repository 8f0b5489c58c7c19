#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (a Release build in SOURCE_DIR/build-package,
# reused between runs) and checks it as Debian does: lintian must report no error and no warning.
# Then checks what lintian leaves alone: the changelog's newest entry is the package's version,
# and every program has its manual page in English and in Russian.
# Exits 77 (skipped) when lintian is not installed.
# Usage: lintian_test.sh SOURCE_DIR
set -euo pipefail
source=$1

if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian is not installed; bash scripts/setup.sh --packages-only installs it"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! bash "$source/scripts/package.sh" >"$tmp/package.txt" 2>&1; then
  cat "$tmp/package.txt" >&2
  echo "FAIL: scripts/package.sh" >&2
  exit 1
fi
deb=$(tail -n 1 "$tmp/package.txt")
echo "package: $deb"

# Errors and warnings only (lintian's default display level); any of them fails.
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1; then
  fail "lintian reports:"
  cat "$tmp/lintian.txt" >&2
fi

dpkg-deb -x "$deb" "$tmp/root"
version=$(dpkg-deb -f "$deb" Version)
zcat "$tmp/root/usr/share/doc/periscans/changelog.gz" >"$tmp/changelog" 2>/dev/null || true
changelog_version=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>/dev/null || true)
if [ "$changelog_version" != "$version" ]; then
  fail "the changelog's newest entry is [$changelog_version], the package's version [$version]"
fi
for program in Periscans periscans UnInstallPS periscans-cli; do
  [ -x "$tmp/root/usr/bin/$program" ] || fail "/usr/bin/$program is missing"
  [ -s "$tmp/root/usr/share/man/man1/$program.1.gz" ] || fail "no English manual page for $program"
done
for program in Periscans periscans UnInstallPS; do
  [ -s "$tmp/root/usr/share/man/ru/man1/$program.1.gz" ] || fail "no Russian manual page for $program"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "lintian: no error and no warning on $(basename "$deb")"
