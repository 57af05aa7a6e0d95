#!/usr/bin/env bash
# The 32-bit checks, run inside the test machine by guest-init (or, where
# 32-bit Wine runs natively, directly by scripts/test32.sh). Settings come from
# RESULTS/job.env, written by test32.sh:
#   ROOT     the project's tree (shared read-only; writes land in a tmpfs)
#   BUILD    the i686 build in it
#   ZIP      the 32-bit release zip, or empty
#   TESTS    test programs, most important first; each runs once as a whole
#            with its GoogleTest XML in RESULTS/NAME.xml
#   PROGRAMS BUILD/test-programs.tsv: each program's folder in BUILD and the
#            GoogleTest filter of what it leaves to x86_64
#   BUDGET   seconds for the whole job; a test program that would start after
#            it is reported as not run
#   CROSS    the x86_64 build's bin folder with CrossBitness_test.exe, or empty
#   ZIP64    the 64-bit release zip, or empty (with ZIP: both zips crosswise)
# Each step's output is RESULTS/NAME.log; RESULTS/steps.tsv lists
# "name  exit-code  seconds" per step (exit code "-" when not run).
set -uo pipefail
results=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -n "${RESULTS:-}" ] && results=$RESULTS
. "$results/job.env"
cd "$ROOT"
started=$(date +%s)
. scripts/lib.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wine_quiet_env
: >"$results/steps.tsv"
elapsed() { echo $(( $(date +%s) - started )); }
# step NAME SECONDS COMMAND...: runs it with a hard time limit, output to NAME.log.
step() {
  local name=$1 limit=$2 t0 code=0; shift 2
  t0=$(date +%s)
  timeout -k 20 "$limit" "$@" >"$results/$name.log" 2>&1 </dev/null || code=$?
  printf '%s\t%s\t%s\n' "$name" "$code" "$(( $(date +%s) - t0 ))" >>"$results/steps.tsv"
  echo "vm32: $name: exit code $code, $(( $(date +%s) - t0 )) s (at $(elapsed) s)"
  return $code
}

. scripts/display.sh
# Engines of both bitnesses in one run, in a 64-bit prefix (which runs
# programs of both): the x86_64 build's RekenBatch with this build's beside it,
# and each zip's RekenBatch with the other zip's demo engine. They share
# nothing with the checks above and start with them, on the machine's other
# processor: making the 64-bit prefix alone takes minutes here.
cross_checks() {
  if [ "$(elapsed)" -ge "$BUDGET" ]; then
    printf 'CrossBitness_test\t-\t0\n' >>"$results/steps.tsv"
    echo "vm32: CrossBitness_test: not run, the budget of $BUDGET s is spent"
    return
  fi
  local prefix64=$BUILD/test32-prefix64
  if step prefix64 900 scripts/wine-prefix.sh "$prefix64" win64 "$(wine_loader win64)"; then
    if [ -n "${ZIP64:-}" ] && [ -n "${ZIP:-}" ]; then
      step cross-zips 1200 tests/package/cross-zips.sh "$ZIP" "$ZIP64" "$BUILD/cross-zips" "$prefix64"
    fi
    (cd "$CROSS" && REKEN_OWN_PREFIX=1 step CrossBitness_test 1500 "$ROOT/scripts/wine-exec.sh" "$prefix64" win64 \
      "$CROSS/CrossBitness_test.exe" "--gtest_output=xml:$(winpath "$results/CrossBitness_test.xml")")
    WINEPREFIX=$prefix64 wineserver -k 2>/dev/null
  fi
}
cross_pid=""
if [ -n "${CROSS:-}" ]; then
  cross_checks &
  cross_pid=$!
fi

# One new 32-bit prefix, copied wherever a fresh one is wanted: making one
# costs minutes here, copying it seconds.
# On the file system of the build, so that copies can be linked to it.
pristine=$BUILD/test32-prefix
if ! step prefix 900 scripts/wine-prefix.sh "$pristine" win32 /usr/lib/wine/wine; then
  [ -n "$cross_pid" ] && wait "$cross_pid"
  exit 1
fi
# Linked, not copied (600 MB each): Wine never writes its DLLs in a prefix,
# and it replaces a registry file by renaming a new one over it; the .ini
# files, which Wine may rewrite in place, are real copies.
fresh_prefix() {
  rm -rf "$1"; mkdir -p "$(dirname "$1")"
  cp -al "$pristine" "$1" 2>/dev/null || { rm -rf "$1"; cp -a "$pristine" "$1"; }
  (cd "$pristine" && find . -type f \( -name '*.ini' -o -name '*.reg' \)) |
    while read -r f; do cp --remove-destination "$pristine/$f" "$1/$f"; done
}

# The release zip as a tester uses it, in a fresh prefix of its own.
if [ -n "${ZIP:-}" ]; then
  E2E_PRISTINE_PREFIX=$pristine step e2e-zip 1500 tests/package/e2e.sh "$ZIP" "$BUILD"
fi

# The test programs, each once as a whole, in the build's test prefix; the
# demo engines' test in the demo prefix.
fresh_prefix "$BUILD/wineprefix"
fresh_prefix "$BUILD/demo/wineprefix"
for t in $TESTS; do
  if [ "$(elapsed)" -ge "$BUDGET" ]; then
    printf '%s\t-\t0\n' "$t" >>"$results/steps.tsv"
    echo "vm32: $t: not run, the budget of $BUDGET s is spent"
    continue
  fi
  # (No process substitution: the machine has no /dev/fd.)
  IFS=$'\t' read -r _ folder filter _ <<<"$(awk -F'\t' -v n="$t" '$1 == n' "$PROGRAMS")"
  dir=$BUILD/$folder prefix=$BUILD/wineprefix
  [ "$folder" = demo ] && prefix=$BUILD/demo/wineprefix
  # Tests whose code is the same on both bitnesses and that start many
  # processes, each slow here, are left to x86_64.
  args=()
  [ "$filter" != - ] && args=("--gtest_filter=$filter")
  (cd "$dir" && step "$t" 600 "$ROOT/scripts/wine-exec.sh" "$prefix" win32 "$dir/$t.exe" \
    "--gtest_output=xml:$(winpath "$results/$t.xml")" "${args[@]}")
done
for p in "$BUILD/wineprefix" "$BUILD/demo/wineprefix"; do WINEPREFIX=$p wineserver -k 2>/dev/null; done

[ -n "$cross_pid" ] && wait "$cross_pid"
echo "vm32: done after $(elapsed) s"
