#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix.
# Usage: wine-exec.sh PREFIX_DIR ARCH(win32|win64) PROGRAM [ARGS...]
# The prefix is created on first use; the user's own ~/.wine is never touched.
set -euo pipefail
prefix=$1 arch=$2; shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

export WINEPREFIX=$prefix WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$arch" = win64 ]; then wine=/usr/lib/wine/wine64; else wine=/usr/lib/wine/wine; fi
[ -x "$wine" ] || wine=wine

if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    "$here/wine-prefix.sh" "$prefix" "$arch" "$wine"
  fi
  exec 9>&-
fi
# One persistent server for the whole run keeps each start fast; a no-op when it runs.
# When this call started it, bring up Wine's background processes (services,
# desktop) detached from our output: they live as long as the server and would
# otherwise hold the caller's pipe open (ctest would wait for it).
if wineserver -p </dev/null >/dev/null 2>&1; then
  "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
