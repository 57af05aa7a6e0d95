#!/usr/bin/env bash
# check-zip.sh must find the faults it is there for: zips made from a good
# one with one fault each must fail with the matching finding.
# Usage: tests/package/check-zip-faults.sh dist/RekenTest-<version>-win64.zip CONSOLE_EXE
#   CONSOLE_EXE: any 64-bit console program (stands in for a window program).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
good=$(realpath "$1") console=$(realpath "$2")
name=$(basename "$good" .zip) version=${name#RekenTest-}; version=${version%-win64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# fault_case LABEL ZIPNAME EXPECTED-FINDING COMMANDS (run in the unpacked folder)
fault_case() {
  local label=$1 zipname=$2 expected=$3 change=$4
  rm -rf "$work/case" && mkdir -p "$work/case" && unzip -q "$good" -d "$work/case"
  local top=$work/case/${zipname%.zip}
  [ "$name" = "${zipname%.zip}" ] || mv "$work/case/$name" "$top"
  (cd "$top" && eval "$change")
  (cd "$work/case" && zip -q -r -X "$work/$zipname" "${zipname%.zip}")
  local out
  if out=$("$here/check-zip.sh" "$work/$zipname" 2>&1); then
    echo "FAIL check-zip accepted: $label"; status=1
  elif ! grep -q -- "$expected" <<<"$out"; then
    echo "FAIL check-zip on $label: expected \"$expected\", got:"; echo "$out"; status=1
  else
    echo "ok check-zip finds: $label"
  fi
  rm -f "$work/$zipname"
}

fault_case "64-bit binaries in the 32-bit zip" "RekenTest-$version-win32.zip" "not pei-i386" ":"
fault_case "a console program as window program" "$name.zip" "TestDovReken.exe: subsystem 00000003" \
  "cp '$console' TestDovReken.exe"
fault_case "a program in place of an engine" "$name.zip" "demo/DovReken.dll: does not export DllGetClassObject" \
  "cp TestDovReken.exe demo/DovReken.dll"
fault_case "a missing engine" "$name.zip" "missing demo/ZepReken.dll" "rm demo/ZepReken.dll"
exit $status
