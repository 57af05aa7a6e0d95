#!/usr/bin/env bash
# Builds both Windows architectures and runs every test under Wine: the
# x86_64 tests with ctest on this machine, the i686 checks with
# scripts/test32.sh (here when 32-bit Wine runs here, otherwise in an emulated
# machine). Ends with a table of what ran for each bitness and the time of
# each stage (build/ci-times.tsv). The 32-bit checks run as soon as the
# zips are packed, then the x86_64 tests and the zip checks.
# Logs worth keeping (ctest's output, every failed test's output, also of a
# test that passed only when run again, the 32-bit results) go to
# build/ci-artifacts/.
# Usage: scripts/test.sh [i686|x86_64 ...]   (default: both)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build
times=build/ci-times.tsv
printf 'stage\tseconds\n' >"$times"
# staged NAME STARTED: one line of build/ci-times.tsv.
staged() { printf '%s\t%s\n' "$1" $(( $(date +%s) - $2 )) >>"$times"; }
ci_started=$(date +%s)
./scripts/setup.sh
staged "set-up (packages)" "$ci_started"
. scripts/display.sh
. scripts/lib.sh
artifacts=build/ci-artifacts
rm -rf "$artifacts"; mkdir -p "$artifacts"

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

# result_again ARCH CHECK STARTED COMMAND...: as result, for a check of a whole
# zip under Wine. About one Wine process start in a few thousand fails before
# the program runs (docs/platform.md), and each such check starts dozens: a
# check that fails runs once more from scratch, as ctest's tests do. A failure
# that is real fails twice; the first try's output is kept in
# $artifacts/failed/ and the table names a check that passed only then.
result_again() {
  local arch=$1 check=$2 t0=$3 code=0 log kept; shift 3
  log=$(mktemp)
  # A file, not a pipe: a Wine process may keep a pipe open (docs/platform.md).
  "$@" >"$log" 2>&1 </dev/null || code=$?
  cat "$log"
  if [ $code != 0 ]; then
    mkdir -p "$artifacts/failed"
    kept=$artifacts/failed/$(printf '%s' "$check" | tr -c 'A-Za-z0-9.-' '_').try1.log
    cp "$log" "$kept"
    echo "=== $check: failed (exit code $code), once more; the first try's output: $kept"
    code=0
    "$@" >"$log" 2>&1 </dev/null || code=$?
    cat "$log"
    if [ $code = 0 ]; then
      row "$arch" "$check" 1 1 0 $(( $(date +%s) - t0 )) "passed only when run again (first try: $kept)"
      rm -f "$log"
      return
    fi
  fi
  rm -f "$log"
  if [ $code = 0 ]; then row "$arch" "$check" 1 1 0 $(( $(date +%s) - t0 )) ""
  else row "$arch" "$check" 1 0 1 $(( $(date +%s) - t0 )) "FAILED (exit code $code)"; status=1; fi
}

echo "=== format"
t0=$(date +%s)
result both "C++ layout (clang-format)" "$t0" scripts/check-format.sh
staged format "$t0"
for arch in "${archs[@]}"; do
  echo "=== $arch: build"
  t0=$(date +%s)
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j"$jobs"
  staged "build $arch" "$t0"
done

# The zips first: the 32-bit checks take them along.
echo "=== release zips: pack"
t0=$(date +%s)
packed=0
scripts/package.sh "${archs[@]}" && packed=1
staged "release zips: pack" "$t0"
version=$(awk '$1 == "version" { print $2 }' "build/${archs[0]}/shipped.txt" 2>/dev/null || true)
zip32="" zip64=""
if [ $packed = 1 ]; then
  [ -f "dist/RekenTest-$version-win32.zip" ] && zip32=dist/RekenTest-$version-win32.zip
  [ -f "dist/RekenTest-$version-win64.zip" ] && zip64=dist/RekenTest-$version-win64.zip
fi

# The 32-bit checks (in the emulated machine, the longest stage) run now,
# before the host's own tests. Their output waits in a file.
vm_pid=""
if has i686; then
  echo "=== i686: 32-bit checks (output: build/i686/test32.out)"
  vm_started=$(date +%s)
  rm -f build/i686/test32/job.env
  scripts/test32.sh ${zip32:+--zip "$zip32"} ${zip64:+--zip64 "$zip64"} >build/i686/test32.out 2>&1 </dev/null &
  vm_pid=$!
  # Not beside the host's tests after all: with both processors taken by the
  # emulated machine, the host's timing tests failed and Wine processes hung
  # on exit far more often. The machine's stage is waited for here.
  vm_code=0
  wait "$vm_pid" || vm_code=$?
fi
beside=""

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
  # Its output, every failed try's included, is kept in ctest.log.
  junit=$PWD/build/x86_64/ctest-junit.xml ctestlog=$PWD/$artifacts/ctest.log
  rm -f "$junit"
  code=0
  $beside ctest --preset x86_64 -j"$jobs" --timeout 300 --repeat until-pass:2 --output-on-failure \
    --output-junit "$junit" --output-log "$ctestlog" || code=$?
  [ $code = 0 ] || status=1
  cp -f "$junit" build/x86_64/Testing/Temporary/LastTest.log "$artifacts/" 2>/dev/null || true
  # Each failed try's output in a file of its own; a test that passed only
  # on its second try is named in the table.
  flaky=$(scripts/ctest-failures.sh "$ctestlog" "$artifacts/failed") || true
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null || true
  done
  n="" f="" d="" s=""
  [ -f "$junit" ] && read -r n f d s < <(tr '\n\t' '  ' <"$junit" | grep -o '<testsuite [^>]*>' |
    sed -n 's/.*tests="\([0-9]*\)".*failures="\([0-9]*\)".*disabled="\([0-9]*\)".*skipped="\([0-9]*\)".*/\1 \2 \3 \4/p') || true
  if [ -n "${n:-}" ]; then
    row x86_64 "unit and program tests (ctest, each test)" $((n - d - s)) $((n - d - s - f)) "$f" $(( $(date +%s) - t0 )) \
      "$([ $code = 0 ] || echo "FAILED (ctest exit code $code)")${flaky:+ passed only when run again: $flaky (logs in $artifacts/failed)}"
  else
    row x86_64 "unit and program tests (ctest, each test)" - - 1 $(( $(date +%s) - t0 )) "FAILED: no ctest report"
  fi
  staged "x86_64 tests" "$t0"
fi

# The release zips, from the builds above: static checks of every binary of
# both bitnesses, each zip end to end under Wine of its bitness (the 32-bit one
# with the i686 checks), and a second build from a fresh clone that must
# give the same bytes.
echo "=== release zips"
started=$(date +%s)
if [ $packed = 1 ]; then
  zips=()
  for arch in "${archs[@]}"; do
    bits=$(bits_of "$arch")
    zips+=("dist/RekenTest-$version-win$bits.zip")
    result "$arch" "zip: static checks of every binary" "$(date +%s)" tests/package/check-zip.sh "dist/RekenTest-$version-win$bits.zip"
  done
  if [ -n "$zip64" ]; then
    result x86_64 "zip: the static checks find planted faults" "$(date +%s)" \
      tests/package/check-zip-faults.sh "$zip64" build/x86_64/bin/ProgramDriver.exe
    result_again x86_64 "64-bit zip end to end" "$(date +%s)" $beside tests/package/e2e.sh "$zip64" build/x86_64
  fi
  staged "release zips: checks" "$started"
  t0=$(date +%s)
  result_again both "zips signed with a test certificate (64-bit end to end)" "$t0" \
    $beside tests/package/check-signed.sh --e2e build/x86_64 "${zips[@]}"
  staged "release zips: signed" "$t0"
  t0=$(date +%s)
  result both "zips byte-identical from a fresh clone" "$t0" $beside tests/package/reproducible.sh "${zips[@]}"
  cp -f build/repro/package.log "$artifacts/reproducible-package.log" 2>/dev/null || true
  staged "release zips: byte-identical rebuild" "$t0"
else
  echo "FAIL: scripts/package.sh"
  row both "release zips built" 1 0 1 $(( $(date +%s) - started )) "FAILED: scripts/package.sh"
  status=1
fi
echo "=== release zips: $(( $(date +%s) - started )) s"

if has i686; then
  # The i686 test programs, demo engines, RekenBatch and the 32-bit zip.
  t0=$(date +%s)
  code=$vm_code
  staged "i686: 32-bit checks (from their start)" "$vm_started"
  cat build/i686/test32.out
  [ $code = 0 ] || status=1
  mkdir -p "$artifacts/i686"
  cp -f build/i686/test32.out build/i686/test32/*.log build/i686/test32/*.tsv build/i686/test32/*.xml "$artifacts/i686/" 2>/dev/null || true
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
staged total "$ci_started"
echo "=== time of each stage, seconds (also in $times)"
awk -F'\t' 'NR > 1 { printf "%-45s %6s\n", $1, $2 }' "$times"
cp -f "$summary" "$times" "$artifacts/" 2>/dev/null || true
[ $status = 0 ] && echo "=== all passed" || echo "=== FAILED"
exit $status
