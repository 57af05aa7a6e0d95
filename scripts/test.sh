#!/usr/bin/env bash
# Builds both Windows architectures and runs every test under Wine.
# Usage: scripts/test.sh [i686|x86_64 ...]   (default: both)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/setup.sh
. scripts/display.sh

archs=("$@")
[ ${#archs[@]} -eq 0 ] && archs=(i686 x86_64)
jobs=$(nproc)
status=0
echo "=== format"
scripts/check-format.sh || status=1
for arch in "${archs[@]}"; do
  echo "=== $arch: build"
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j"$jobs"
  if [ "$arch" = i686 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    # 32-bit Wine needs a kernel that runs 32-bit Linux programs; some VMs have none.
    echo "=== $arch: tests NOT RUN: this kernel cannot execute 32-bit programs, so 32-bit Wine cannot start"
    continue
  fi
  echo "=== $arch: tests"
  wa=win32; [ "$arch" = x86_64 ] && wa=win64
  # The test prefix, the one for tests that change the regional settings, and
  # the demo engines' own one (they share ProgIDs with the test engine):
  # create them before ctest starts and keep one wineserver alive in each for
  # the whole run.
  prefixes=("$PWD/build/$arch/wineprefix" "$PWD/build/$arch/wineprefix-settings" "$PWD/build/$arch/demo/wineprefix")
  for prefix in "${prefixes[@]}"; do
    scripts/wine-exec.sh "$prefix" "$wa" cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
    WINEPREFIX="$prefix" wineserver -p >/dev/null 2>&1 </dev/null || true
  done
  # A Wine process now and then hangs on exit after its test passed (a background
  # process of Wine holding its output open); a test that really fails fails twice.
  ctest --preset "$arch" -j"$jobs" --timeout 300 --repeat until-pass:2 || status=1
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null || true
  done
done

# The release zips, from the builds above: static checks of every binary of
# both bitnesses, the 64-bit zip end to end under Wine, and a second build from
# a fresh clone that must give the same bytes.
echo "=== release zips"
started=$(date +%s)
if scripts/package.sh "${archs[@]}"; then
  version=$(awk '$1 == "version" { print $2 }' "build/${archs[0]}/shipped.txt")
  zips=()
  for arch in "${archs[@]}"; do
    bits=32; [ "$arch" = x86_64 ] && bits=64
    zips+=("dist/RekenTest-$version-win$bits.zip")
  done
  for zip in "${zips[@]}"; do tests/package/check-zip.sh "$zip" || status=1; done
  if [ -f "dist/RekenTest-$version-win64.zip" ]; then
    tests/package/check-zip-faults.sh "dist/RekenTest-$version-win64.zip" build/x86_64/bin/ProgramDriver.exe || status=1
    tests/package/e2e-win64.sh "dist/RekenTest-$version-win64.zip" build/x86_64 || status=1
  fi
  tests/package/reproducible.sh "${zips[@]}" || status=1
else
  echo "FAIL: scripts/package.sh"
  status=1
fi
echo "=== release zips: $(( $(date +%s) - started )) s"
exit $status
