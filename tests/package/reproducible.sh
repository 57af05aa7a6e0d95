#!/usr/bin/env bash
# The same commit packed twice gives byte-identical zips: packs a fresh clone
# of HEAD, built in folders of its own, and compares with the zips given.
# Usage: tests/package/reproducible.sh dist/RekenTest-<version>-win32.zip ...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib.sh"
work=$root/build/repro
rm -rf "$work"
git -C "$root" clone -q "$root" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$root" rev-parse HEAD)"
[ -n "$(git -C "$root" status --porcelain)" ] &&
  echo "note: $root has changes that are not committed; the clone has only HEAD"
archs=()
for zip in "$@"; do
  archs+=("$(arch_of_zip "$zip")")
done
BUILD_ROOT=$work/build "$work/src/scripts/package.sh" --out "$work/dist" "${archs[@]}" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; echo "FAIL: packing the clone failed"; exit 1; }
status=0
for zip in "$@"; do
  again=$work/dist/$(basename "$zip")
  if cmp -s "$zip" "$again"; then
    echo "ok reproducible $(basename "$zip"): $(sha256sum <"$zip" | cut -c1-16)"
  else
    echo "FAIL reproducible $(basename "$zip"): a second build from a fresh clone differs"
    cmp "$zip" "$again" || true
    status=1
  fi
done
exit $status
