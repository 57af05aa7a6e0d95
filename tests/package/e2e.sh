#!/usr/bin/env bash
# A release zip as a tester uses it, under Wine of the zip's bitness: unzipped
# into a fresh folder with a fresh Wine prefix, the demo engines registered by
# the zip's own script run with Wine's cmd, each window program started (its
# demo engine's version shown), one run per program over the example files,
# and the batch runner over the demo cases when the zip has one.
# Usage: tests/package/e2e.sh dist/RekenTest-<version>-win32|win64.zip BUILD_DIR
#   BUILD_DIR: a build of the same bitness with the ProgramDriver target built.
#   E2E_PRISTINE_PREFIX: a new, unused Wine prefix of that bitness to copy
#   instead of making one (where making one is slow).
#   E2E_WORK: the folder to work in, instead of BUILD_DIR/package-e2e.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zip=$(realpath "$1") build=$(realpath "$2")
name=$(basename "$zip" .zip)
. "$root/scripts/lib.sh"
arch=$(arch_of_zip "$zip") || exit 2
bits=$(bits_of "$arch") wa=$(wine_arch_of "$arch")
driver=$build/bin/ProgramDriver.exe
[ -f "$driver" ] || { echo "missing $driver: build the target ProgramDriver" >&2; exit 2; }

work=${E2E_WORK:-$build/package-e2e}
prefix=$work/wineprefix
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 </dev/null || true
rm -rf "$work"
mkdir -p "$work/unpacked"
[ -n "${E2E_PRISTINE_PREFIX:-}" ] && cp -a "$E2E_PRISTINE_PREFIX" "$prefix"
unzip -q "$zip" -d "$work/unpacked"
top=$work/unpacked/$name
run_wine() { "$root/scripts/wine-exec.sh" "$prefix" $wa "$@"; }
# Wine's word on a process that could not start stays in the logs (docs/platform.md).
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}
cleanup() { WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 </dev/null || true; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL e2e $name: $*"; failures=$((failures + 1)); }
# Output goes to files, never a pipe: Wine's server would keep a pipe open.
log=$work/log.txt

# Before registration the engine is missing: the driver must see that fail.
if run_wine "$driver" "$(winpath "$top/TestDovReken.exe")" >"$log" 2>&1 </dev/null; then
  fail "TestDovReken found its engine before registration"
fi

# On 32-bit Windows the 64-bit zip refuses, and registers nothing.
if [ $bits = 64 ]; then
  code=0
  run_wine cmd /c "set PROCESSOR_ARCHITECTURE=x86&& call $(winpath "$top/register-demo-engines.cmd") /q" \
    >"$log" 2>&1 </dev/null || code=$?
  [ $code = 1 ] && grep -q "this Windows is 32-bit" "$log" ||
    { fail "on 32-bit Windows: exit code $code, expected 1 and the message"; cat "$log"; }
fi

code=0
run_wine cmd /c "$(winpath "$top/register-demo-engines.cmd")" /q >"$log" 2>&1 </dev/null || code=$?
cat "$log"
[ $code = 0 ] && grep -q "All three demo engines are registered for $bits-bit programs" "$log" ||
  fail "register-demo-engines.cmd: exit code $code"

examples=$top/demo/examples
# The form paints its labels itself: Wine's text trace shows what it drew where.
# Version at (120,24); the result code at (120,CODE_Y).
while read -r program engine code_y files; do
  args=()
  for f in $files; do args+=("$(winpath "$examples/$f")"); done
  code=0
  WINEDEBUG=-all,err+virtual,trace+text run_wine "$driver" "$(winpath "$top/$program.exe")" "${args[@]}" \
    >"$log" 2>&1 </dev/null || code=$?
  # (An empty log, of a driver that did not start, is a failure named below, not the script's end.)
  { grep -av ':trace:' "$log" || true; } | sed "s/^/  $program: /"
  [ $code = 0 ] || fail "$program: the driver ended with $code"
  # Drawn elsewhere means another font than Wine's own MS Sans Serif (see the README's notes).
  where=$(grep -ao "DrawTextExW L\"$engine demo 1.0\", [0-9]*, \[([0-9]*,[0-9]*)" "$log" | grep -v "(0,0)$" |
    head -1 | sed 's/.*\[/, drawn at /') || true
  grep -aq "DrawTextExW L\"$engine demo 1.0\", [0-9]*, \[(120,24)" "$log" ||
    fail "$program: the version \"$engine demo 1.0\" was not shown at (120,24)$where"
  grep -aq "DrawTextExW L\"0\", 1, \[(120,$code_y)" "$log" || fail "$program: result code 0 was not shown"
  out=${files%% *}; out=$examples/${out%.xml}_out.xml
  # The root carries the engine and its calculation time (local, ISO 8601 to the second).
  grep -Eq "<resultaat engine=\"$engine demo 1.0\" berekend=\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\">" \
    "$out" 2>/dev/null || fail "$program: no output with the engine and its calculation time in $out"
done <<'CASES'
TestQelReken QelReken 281 QelInvoer.xml QelHistorie1.xml QelHistorie2.xml
TestDovReken DovReken 217 DovInvoer.xml
TestZepReken ZepReken 217 ZepInvoer.xml
CASES

if [ -f "$top/RekenBatch.exe" ]; then
  for kind in Qel Dov Zep; do
    code=0
    run_wine "$(winpath "$top/RekenBatch.exe")" $kind "$(winpath "$top/demo/cases/$kind")" >"$log" 2>&1 </dev/null || code=$?
    [ $code = 0 ] || { fail "RekenBatch $kind over demo\\cases\\$kind: exit code $code"; cat "$log"; }
  done
  version=${name#RekenTest-}; version=${version%-win$bits}
  run_wine "$(winpath "$top/RekenBatch.exe")" --version >"$log" 2>&1 </dev/null || true
  grep -q "$version" "$log" || fail "RekenBatch --version does not print $version"
fi

code=0
run_wine cmd /c "$(winpath "$top/unregister-demo-engines.cmd")" /q >"$log" 2>&1 </dev/null || code=$?
[ $code = 0 ] && grep -q "unregistered" "$log" || { fail "unregister-demo-engines.cmd: exit code $code"; cat "$log"; }

[ $failures = 0 ] && echo "ok e2e $name: registered, each program showed its engine's version and ran it (result code 0), unregistered"
[ $failures = 0 ]
