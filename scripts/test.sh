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
  prefix="build/$arch/wineprefix"
  wa=win32; [ "$arch" = x86_64 ] && wa=win64
  # Create the prefix and keep one wineserver alive for the whole run.
  scripts/wine-exec.sh "$PWD/$prefix" "$wa" cmd /c exit 0 || true
  WINEPREFIX="$PWD/$prefix" wineserver -p || true
  ctest --preset "$arch" -j"$jobs" --timeout 300 || status=1
  WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
done
exit $status
