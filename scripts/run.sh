#!/usr/bin/env bash
# Opens one of the programs with its demo engine, ready to try, on a fresh
# Debian 12 machine: installs what is missing, builds, registers the demo
# engines in a Wine prefix of their own and starts the program.
#
# Usage: scripts/run.sh [--arch i686|x86_64] [TestQelReken|TestDovReken|TestZepReken]
#   The program defaults to TestDovReken. The architecture (also ARCH=...) defaults
#   to i686 when this machine runs 32-bit Wine, else x86_64. BUILD_DIR=... builds
#   in another folder than build/<arch>; JOBS=... limits parallel compiles.
# Without a display it starts a virtual one, saves a screenshot of the program
# and says where; with a display it runs until the window is closed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

usage() { echo "usage: scripts/run.sh [--arch i686|x86_64] [TestQelReken|TestDovReken|TestZepReken]" >&2; exit 2; }
arch=${ARCH:-}
program=TestDovReken
while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    TestQelReken|TestDovReken|TestZepReken) program=$1; shift ;;
    *) usage ;;
  esac
done

./scripts/setup.sh

if [ -z "$arch" ]; then
  # 32-bit Wine needs a kernel that runs 32-bit Linux programs; some VMs have none.
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then arch=i686; else arch=x86_64; fi
fi
case $arch in
  i686) wine_arch=win32 ;;
  x86_64) wine_arch=win64 ;;
  *) usage ;;
esac

build=${BUILD_DIR:-$root/build/$arch}
case $build in /*) ;; *) build=$root/$build ;; esac
echo "=== $arch: build $program and the demo engines in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target "$program" QelReken DovReken ZepReken -j"${JOBS:-$(nproc)}"

prefix=$build/demo-prefix
winpath() { local p=${1//\//\\}; echo "Z:$p"; }  # a new prefix maps Z: to /
run_wine() { "$root/scripts/wine-exec.sh" "$prefix" "$wine_arch" "$@"; }

# Wine's desktop process binds to the display of the first Wine program of a
# session, regsvr32 included: the display must be settled before anything runs.
headless=0
if [ -z "${DISPLAY:-}" ] || ! timeout 5 xdpyinfo >/dev/null 2>&1; then
  headless=1
  . "$root/scripts/display.sh"
  # A server left from an earlier session would still draw on that session's display.
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
fi

echo "=== register the demo engines in $prefix"
for dll in QelReken DovReken ZepReken; do
  run_wine regsvr32 /s "$(winpath "$build/demo/$dll.dll")"
done

# The examples go into the prefix, where the program writes its *_out.xml files.
examples=$prefix/drive_c/RekenDemo
mkdir -p "$examples"
cp "$root"/demo/examples/*.xml "$examples"/
echo "Example files: C:\\RekenDemo (that is $examples); see demo/README.md."

exe=$(winpath "$build/bin/$program.exe")
cd "$examples"
if [ $headless = 0 ]; then
  echo "=== $program is open on $DISPLAY; close its window to end"
  run_wine "$exe"
  exit 0
fi

# No display: the program on the virtual one, a screenshot, and closed again.
run_wine "$exe" &
program_pid=$!
stop() {
  kill "$program_pid" 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
}
trap 'stop; [ -n "${_xvfb_pid:-}" ] && kill "$_xvfb_pid" 2>/dev/null; true' EXIT
# Wine draws into its virtual desktop; wait for it, then for the window to settle.
for _ in $(seq 120); do
  xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
  kill -0 "$program_pid" 2>/dev/null || { echo "$program ended before its window appeared" >&2; exit 1; }
  sleep 0.5
done
sleep 3
shots=$build/screenshots
mkdir -p "$shots"
import -window root -crop 1024x768+0+0 +repage "$shots/$program.png"
echo "=== no display here: $program ran on a virtual one; screenshot: $shots/$program.png"
