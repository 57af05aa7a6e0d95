#!/usr/bin/env bash
# Builds both Windows architectures and runs every test under Wine: the
# x86_64 tests with ctest on this machine, the i686 checks with
# scripts/test32.sh (here when 32-bit Wine runs here, otherwise in an emulated
# machine). Ends with a table of what ran for each bitness.
# Usage: scripts/test.sh [i686|x86_64 ...]   (default: both)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/setup.sh
. scripts/display.sh
. scripts/lib.sh

archs=("$@")
[ ${#archs[@]} -eq 0 ] && archs=(i686 x86_64)
has() { local a; for a in "${archs[@]}"; do [ "$a" = "$1" ] && return 0; done; return 1; }
jobs=$(nproc)
status=0
summary=build/test-summary.tsv
mkdir -p build
printf 'bitness\tcheck\ttests run\tpassed\tfailed\tseconds\tnote\n' >"$summary"
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$summary"; }
# result ARCH CHECK STARTED COMMAND...: one row for a check that passes or fails as a whole.
result() {
  local arch=$1 check=$2 t0=$3 code=0; shift 3
  "$@" || code=$?
  if [ $code = 0 ]; then row "$arch" "$check" 1 1 0 $(( $(date +%s) - t0 )) ""
  else row "$arch" "$check" 1 0 1 $(( $(date +%s) - t0 )) "FAILED (exit code $code)"; status=1; fi
}

echo "=== format"
result both "C++ layout (clang-format)" "$(date +%s)" scripts/check-format.sh
for arch in "${archs[@]}"; do
  echo "=== $arch: build"
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j"$jobs"
done

if has x86_64; then
  echo "=== x86_64: tests"
  t0=$(date +%s)
  # The test prefix, the one for tests that change the regional settings, and
  # the demo engines' own one (they share ProgIDs with the test engine):
  # create them before ctest starts and keep one wineserver alive in each for
  # the whole run.
  prefixes=("$PWD/build/x86_64/wineprefix" "$PWD/build/x86_64/wineprefix-settings" "$PWD/build/x86_64/demo/wineprefix")
  for prefix in "${prefixes[@]}"; do
    scripts/wine-exec.sh "$prefix" win64 cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
    WINEPREFIX="$prefix" wineserver -p >/dev/null 2>&1 </dev/null || true
  done
  # A Wine process now and then hangs on exit after its test passed (a background
  # process of Wine holding its output open); a test that really fails fails twice.
  junit=$PWD/build/x86_64/ctest-junit.xml
  rm -f "$junit"
  code=0
  ctest --preset x86_64 -j"$jobs" --timeout 300 --repeat until-pass:2 --output-junit "$junit" || code=$?
  [ $code = 0 ] || status=1
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null || true
  done
  n="" f="" d="" s=""
  [ -f "$junit" ] && read -r n f d s < <(tr '\n\t' '  ' <"$junit" | grep -o '<testsuite [^>]*>' |
    sed -n 's/.*tests="\([0-9]*\)".*failures="\([0-9]*\)".*disabled="\([0-9]*\)".*skipped="\([0-9]*\)".*/\1 \2 \3 \4/p') || true
  if [ -n "${n:-}" ]; then
    row x86_64 "unit and program tests (ctest, each test)" $((n - d - s)) $((n - d - s - f)) "$f" $(( $(date +%s) - t0 )) \
      "$([ $code = 0 ] || echo "FAILED (ctest exit code $code)")"
  else
    row x86_64 "unit and program tests (ctest, each test)" - - 1 $(( $(date +%s) - t0 )) "FAILED: no ctest report"
  fi
fi

# The release zips, from the builds above: static checks of every binary of
# both bitnesses, each zip end to end under Wine of its bitness (the 32-bit one
# with the i686 checks below), and a second build from a fresh clone that must
# give the same bytes.
echo "=== release zips"
started=$(date +%s)
zip32="" zip64=""
if scripts/package.sh "${archs[@]}"; then
  version=$(awk '$1 == "version" { print $2 }' "build/${archs[0]}/shipped.txt")
  zips=()
  for arch in "${archs[@]}"; do
    bits=$(bits_of "$arch")
    zips+=("dist/RekenTest-$version-win$bits.zip")
    result "$arch" "zip: static checks of every binary" "$(date +%s)" tests/package/check-zip.sh "dist/RekenTest-$version-win$bits.zip"
  done
  if [ -f "dist/RekenTest-$version-win64.zip" ]; then
    result x86_64 "zip: the static checks find planted faults" "$(date +%s)" \
      tests/package/check-zip-faults.sh "dist/RekenTest-$version-win64.zip" build/x86_64/bin/ProgramDriver.exe
    result x86_64 "64-bit zip end to end" "$(date +%s)" tests/package/e2e.sh "dist/RekenTest-$version-win64.zip" build/x86_64
  fi
  [ -f "dist/RekenTest-$version-win32.zip" ] && zip32=dist/RekenTest-$version-win32.zip
  [ -f "dist/RekenTest-$version-win64.zip" ] && zip64=dist/RekenTest-$version-win64.zip
  result both "zips signed with a test certificate (64-bit end to end)" "$(date +%s)" \
    tests/package/check-signed.sh --e2e build/x86_64 "${zips[@]}"
  result both "zips byte-identical from a fresh clone" "$(date +%s)" tests/package/reproducible.sh "${zips[@]}"
else
  echo "FAIL: scripts/package.sh"
  row both "release zips built" 1 0 1 $(( $(date +%s) - started )) "FAILED: scripts/package.sh"
  status=1
fi
echo "=== release zips: $(( $(date +%s) - started )) s"

if has i686; then
  # The i686 test programs, demo engines, RekenBatch and the 32-bit zip.
  code=0
  scripts/test32.sh ${zip32:+--zip "$zip32"} ${zip64:+--zip64 "$zip64"} || code=$?
  [ $code = 0 ] || status=1
  if [ -f build/i686/test32/job.env ]; then
    scripts/vm32/summary.sh build/i686/test32 >>"$summary" || true
  else
    row i686 "32-bit checks" - - 1 - "FAILED before they started (exit code $code)"
  fi
  # What the 32-bit run leaves to x86_64, as the build lists it.
  while IFS=$'\t' read -r _ _ filter left; do
    [ "$filter" = - ] || row i686 "$left" - - - - "only compiled: the same code runs on x86_64"
  done < <(cat build/i686/test-programs.tsv 2>/dev/null || true)
  row i686 "host-side RekenBatch checks (canonical XML, junit-to-ctrf, CI examples, Chromium, page lint)" - - - - "not run: x86_64 only"
  row i686 "benchmarks (xml, startup, batch, html)" - - - - "only compiled"
fi
[ -f build/x86_64/bin/xml_bench.exe ] && row x86_64 "benchmarks (xml, startup, batch, html)" - - - - "only compiled (run by hand, see bench/README.md)"

echo "=== what ran, per bitness (also in $summary)"
awk -F'\t' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } n = NR }
  END { for (r = 1; r <= n; r++) { line = ""; for (i = 1; i <= 7; i++) line = line sprintf("%-" w[i] + 2 "s", cell[r, i]); sub(/ +$/, "", line); print line } }' "$summary"
[ $status = 0 ] && echo "=== all passed" || echo "=== FAILED"
exit $status
