#!/usr/bin/env bash
# Static checks of a release zip, for binaries this machine may not be able to
# run (32-bit): file list, and for every .exe and .dll the machine type,
# subsystem, imported DLLs, the engines' exports, manifest and version resource.
# Usage: tests/package/check-zip.sh dist/RekenTest-<version>-win32.zip|...-win64.zip
# Exit code 0 when all hold; each finding is printed.
set -euo pipefail
zip=$1
name=$(basename "$zip" .zip)
case $name in
  RekenTest-*-win32) triple=i686-w64-mingw32 format=pei-i386 other=x64 othertriple=x86_64-w64-mingw32 otherformat=pei-x86-64 ;;
  RekenTest-*-win64) triple=x86_64-w64-mingw32 format=pei-x86-64 other=x86 othertriple=i686-w64-mingw32 otherformat=pei-i386 ;;
  *) echo "not a release zip name: $zip" >&2; exit 2 ;;
esac
version=${name#RekenTest-}; version=${version%-win??}
IFS=. read -r major minor patch <<<"$version"
objdump=$triple-objdump windres=$triple-windres

# System DLLs a shipped binary may import; everything else (a MinGW runtime
# DLL above all) means the binary does not run on a bare Windows. bcrypt.dll
# (RekenBatch's SHA-256 of engine files) is part of Windows since Vista.
allowed="kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll ole32.dll oleaut32.dll
advapi32.dll shell32.dll shlwapi.dll msvcrt.dll version.dll uxtheme.dll bcrypt.dll"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/$name
failures=0
fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); }

[ -d "$top" ] || { fail "the zip has no top folder $name"; exit 1; }
[ "$(ls -A "$work")" = "$name" ] || fail "the zip holds more than the folder $name"
for f in TestQelReken.exe TestDovReken.exe TestZepReken.exe demo/QelReken.dll demo/DovReken.dll \
         demo/ZepReken.dll register-demo-engines.cmd unregister-demo-engines.cmd README.txt LICENSE.txt \
         THIRD-PARTY-NOTICES.txt licences/mingw-w64.txt licences/gcc.txt licences/GPL-3.txt licences/nlohmann-json.txt \
         demo/examples/DovInvoer.xml RekenBatch.exe "$other/RekenBatch.exe"; do
  [ -f "$top/$f" ] || fail "missing $f"
done
grep -q "RekenTest $version for ${name#*-win}-bit" "$top/README.txt" || fail "README.txt does not name version $version"
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$top/licences/gcc.txt" || fail "licences/gcc.txt lacks the runtime library exception"

check_binary() {
  local file=$1 rel=${1#$top/} base
  base=$(basename "$file")
  # RekenBatch's workers of the other bitness, for engines of that bitness.
  local want=$format objdump=$objdump windres=$windres
  if [ "$rel" = "$other/RekenBatch.exe" ]; then
    want=$otherformat objdump=$othertriple-objdump windres=$othertriple-windres
  fi
  local headers; headers=$("$objdump" -p "$file" 2>&1) || { fail "$rel: not $want ($objdump cannot read it)"; return; }
  "$objdump" -f "$file" | grep -q "file format $want\$" || fail "$rel: not $want"

  local subsystem; subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$headers")
  case $base in
    RekenBatch.exe) [ "$subsystem" = 00000003 ] || fail "$rel: subsystem $subsystem, not console (3)" ;;
    *.exe) [ "$subsystem" = 00000002 ] || fail "$rel: subsystem $subsystem, not GUI (2)" ;;
    *.dll) sed -n '/^Characteristics/,/^$/p' <<<"$headers" | grep -qx $'\tDLL' || fail "$rel: not marked as a DLL" ;;
  esac

  local dll
  for dll in $(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers" | sort -u); do
    grep -qw -- "$dll" <<<"$allowed" || fail "$rel: imports $dll, which is not a system DLL on the list"
  done

  if [[ $base == *.dll ]]; then
    local exports; exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk 'NF >= 3 { print $NF }')
    local want
    for want in DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer; do
      grep -qx "$want" <<<"$exports" || fail "$rel: does not export $want by that plain name"
    done
  fi

  # The resources as windres reads them back from the binary.
  local rc; rc=$("$windres" -i "$file" -O rc 2>&1) || { fail "$rel: windres cannot read its resources"; return; }
  grep -Eq "^ *FILEVERSION +$major, *$minor, *$patch, *0\$" <<<"$rc" || fail "$rel: FILEVERSION is not $version"
  grep -Eq "^ *PRODUCTVERSION +$major, *$minor, *$patch, *0\$" <<<"$rc" || fail "$rel: PRODUCTVERSION is not $version"
  grep -q "VALUE \"FileVersion\", \"$version.0\"" <<<"$rc" || fail "$rel: FileVersion text is not $version.0"
  grep -q "VALUE \"ProductVersion\", \"$version.0\"" <<<"$rc" || fail "$rel: ProductVersion text is not $version.0"
  grep -q "VALUE \"OriginalFilename\", \"$base\"" <<<"$rc" || fail "$rel: OriginalFilename is not $base"
  if [[ $base == *.exe ]]; then
    # RT_MANIFEST (24), id 1: the manifest the loader reads for a program.
    grep -Eq '^1 (24|MANIFEST)\b' <<<"$rc" || fail "$rel: no manifest (RT_MANIFEST 1)"
  fi
}

count=0
while IFS= read -r -d '' f; do
  check_binary "$f"
  count=$((count + 1))
done < <(find "$top" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)

if [ $failures -eq 0 ]; then
  echo "ok $name: $count binaries ($((count - 1)) $format, $other/RekenBatch.exe $otherformat): subsystem, imports, exports, manifest, version $version"
else
  exit 1
fi
