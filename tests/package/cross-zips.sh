#!/usr/bin/env bash
# Both release zips as a tester porting an engine uses them, in one 64-bit
# Wine prefix (which runs programs of both bitnesses): each zip's RekenBatch
# runs the other zip's demo engine (its workers the other bitness's RekenBatch
# that the zip ships), and the 32-bit demo engine against the 64-bit one in
# one run gives the same answers.
# Usage: tests/package/cross-zips.sh ZIP32 ZIP64 WORK [WIN64_PREFIX]
#   WIN64_PREFIX: a 64-bit prefix to run in (nothing is registered in it);
#   default: a new one in WORK.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zip32=$(realpath "$1") zip64=$(realpath "$2") work=$3 prefix=${4:-$3/wineprefix}
. "$root/scripts/lib.sh"
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip32" -d "$work/z32"
unzip -q "$zip64" -d "$work/z64"
top32=$work/z32/$(basename "$zip32" .zip) top64=$work/z64/$(basename "$zip64" .zip)
run_wine() { "$root/scripts/wine-exec.sh" "$prefix" win64 "$@"; }
cleanup() { WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 </dev/null || true; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL cross-zips: $*"; failures=$((failures + 1)); }
log=$work/log.txt
cases=$(winpath "$top64/demo/cases/Dov")

# check NAME EXPECTED-EXIT TEXT... -- PROGRAM ARGS: the run's exit code, and each text in its output.
check() {
  local name=$1 want=$2 code=0; shift 2
  local texts=()
  while [ "$1" != -- ]; do texts+=("$1"); shift; done
  shift
  run_wine "$@" >"$log" 2>&1 </dev/null || code=$?
  [ "$code" = "$want" ] || fail "$name: exit code $code, not $want"
  for t in "${texts[@]}"; do grep -qF -- "$t" "$log" || fail "$name: the output lacks \"$t\""; done
  if [ $failures -gt 0 ]; then cat "$log"; fi
  echo "ok? $name (exit code $code)"
}

check "the 64-bit RekenBatch with the 32-bit demo engine" 0 "Bitness: 32-bit" -- \
  "$(winpath "$top64/RekenBatch.exe")" Dov "$cases" --dll "$(winpath "$top32/demo/DovReken.dll")" \
  --out "$(winpath "$work/out64")"
check "the 32-bit RekenBatch with the 64-bit demo engine" 0 "Bitness: 64-bit" -- \
  "$(winpath "$top32/RekenBatch.exe")" Dov "$cases" --dll "$(winpath "$top64/demo/DovReken.dll")" \
  --out "$(winpath "$work/out32")"
check "the 32-bit demo engine against the 64-bit one" 0 \
  "A and B ran in processes of different bitness (A 32-bit, B 64-bit)" " not the same" -- \
  "$(winpath "$top64/RekenBatch.exe")" Dov "$cases" --dll "$(winpath "$top32/demo/DovReken.dll")" \
  --against "$(winpath "$top64/demo/DovReken.dll")" --out "$(winpath "$work/against")"

if [ $failures -eq 0 ]; then
  echo "ok cross-zips: each zip's RekenBatch runs the other bitness's engine; 32-bit against 64-bit in one run"
else
  exit 1
fi
