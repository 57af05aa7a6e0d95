#!/usr/bin/env bash
# Opens one of the programs with its demo engine, ready to try, on a fresh
# Debian 12 machine: installs what is missing, builds, registers the demo
# engines in a Wine prefix of their own and starts the program.
#
# Usage: scripts/run.sh [--arch i686|x86_64] [--demo] [TestQelReken|TestDovReken|TestZepReken ...]
#   The program defaults to TestDovReken. The architecture (also ARCH=...) defaults
#   to i686 when this machine runs 32-bit Wine, else x86_64. BUILD_DIR=... builds
#   in another folder than build/<arch>; JOBS=... limits parallel compiles.
#   --demo: the program picks the example files and runs its engine by itself,
#   then a screenshot is saved (build/<arch>/screenshots/<program>.png); more
#   than one program may be named.
# Without a display it starts a virtual one, saves a screenshot of the program
# and says where; with a display it runs until the window is closed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh
root=$PWD

usage() { echo "usage: scripts/run.sh [--arch i686|x86_64] [--demo] [TestQelReken|TestDovReken|TestZepReken ...]" >&2; exit 2; }
arch=${ARCH:-}
programs=()
demo=0
while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --demo) demo=1; shift ;;
    TestQelReken|TestDovReken|TestZepReken) programs+=("$1"); shift ;;
    *) usage ;;
  esac
done
[ ${#programs[@]} -eq 0 ] && programs=(TestDovReken)
[ $demo = 0 ] && [ ${#programs[@]} -gt 1 ] && usage
program=${programs[0]}

./scripts/setup.sh

if [ -z "$arch" ]; then
  # 32-bit Wine needs a kernel that runs 32-bit Linux programs; some VMs have none.
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then arch=i686; else arch=x86_64; fi
fi
wine_arch=$(wine_arch_of "$arch" 2>/dev/null) || usage

build=${BUILD_DIR:-$root/build/$arch}
case $build in /*) ;; *) build=$root/$build ;; esac
echo "=== $arch: build ${programs[*]} and the demo engines in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=("${programs[@]}" QelReken DovReken ZepReken)
[ $demo = 1 ] && targets+=(ProgramDriver)
cmake --build "$build" --target "${targets[@]}" -j"${JOBS:-$(nproc)}"

prefix=$build/demo-prefix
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
# Wine's own faces (Debian's fonts-wine) in the prefix's font folder: Marlett
# draws the title-bar buttons, and "MS Sans Serif" is then sserife.fon (Wine's
# registry maps the name to that file), with the metrics of Windows' own face.
# Without them Wine takes a wider face and a caption covers the label beside it.
mkdir -p "$prefix/drive_c/windows/Fonts"
ln -sf /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"

# The examples go into the prefix, where the program writes its *_out.xml files.
examples=$prefix/drive_c/RekenDemo
mkdir -p "$examples"
cp "$root"/demo/examples/*.xml "$examples"/
echo "Example files: C:\\RekenDemo (that is $examples); see demo/README.md."

cd "$examples"
shots=$build/screenshots
stop() { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
shoot() {  # PROGRAM: the Wine desktop as it is now
  mkdir -p "$shots"
  if [ $headless = 1 ]; then
    import -window root -crop 1024x768+0+0 +repage "$shots/$1.png"
  else
    import -window "$(xdotool search --name 'Wine desktop' | head -1)" "$shots/$1.png"
  fi
  echo "=== screenshot: $shots/$1.png"
}
[ $headless = 1 ] && trap 'stop; [ -n "${_xvfb_pid:-}" ] && kill "$_xvfb_pid" 2>/dev/null; true' EXIT

if [ $demo = 1 ]; then
  for program in "${programs[@]}"; do
    case $program in
      TestQelReken) files=(QelInvoer.xml QelHistorie1.xml QelHistorie2.xml) ;;
      TestDovReken) files=(DovInvoer.xml) ;;
      TestZepReken) files=(ZepInvoer.xml) ;;
    esac
    echo "=== $program: picks ${files[*]} and runs its demo engine"
    # The driver leaves the program open after the run, for the screenshot.
    args=()
    for f in "${files[@]}"; do args+=("C:\\RekenDemo\\$f"); done
    run_wine "$(winpath "$build/bin/ProgramDriver.exe")" "$(winpath "$build/bin/$program.exe")" --keep \
      "${args[@]}" >"$build/demo-driver.log" 2>&1 </dev/null ||
      { cat "$build/demo-driver.log"; echo "$program: the demo run failed" >&2; exit 1; }
    sleep 1
    shoot "$program"
    if [ $headless = 0 ]; then
      echo "=== $program is open on $DISPLAY; close its window to go on"
      WINEPREFIX=$prefix wineserver -w
    else
      stop
    fi
  done
  exit 0
fi

exe=$(winpath "$build/bin/$program.exe")
if [ $headless = 0 ]; then
  echo "=== $program is open on $DISPLAY; close its window to end"
  run_wine "$exe"
  exit 0
fi

# No display: the program on the virtual one, a screenshot, and closed again.
run_wine "$exe" &
program_pid=$!
# Wine draws into its virtual desktop; wait for it, then for the window to settle.
for _ in $(seq 120); do
  xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
  kill -0 "$program_pid" 2>/dev/null || { echo "$program ended before its window appeared" >&2; exit 1; }
  sleep 0.5
done
sleep 3
shoot "$program"
echo "=== no display here: $program ran on a virtual one"
