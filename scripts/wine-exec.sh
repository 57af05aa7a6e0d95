#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix.
# Usage: wine-exec.sh PREFIX_DIR ARCH(win32|win64) PROGRAM [ARGS...]
# The prefix is created on first use; the user's own ~/.wine is never touched.
set -euo pipefail
# Wine takes only an absolute WINEPREFIX: a relative one is made absolute here.
prefix=$(realpath -m -- "$1") arch=$2; shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

export WINEPREFIX=$prefix WINEARCH=$arch
wine_quiet_env
wine=$(wine_loader "$arch")

# One lock per prefix around its creation and the start of its server. Wine's
# background processes (services.exe, winedevice, plugplay, rpcss) are started
# by the first Windows process of a new server and live as long as the server;
# they keep the standard handles of that process, and ctest waits for the end
# of its output pipe. So the call that starts the server brings them up at
# once with its output on /dev/null, and a call that comes meanwhile waits
# here instead of starting its program first and handing them its own pipe. No
# Wine process may keep the lock's descriptor: it would hold the lock for its
# lifetime.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.ready" ]; then
  "$here/wine-prefix.sh" "$prefix" "$arch" "$wine" 9>&-
fi
# One persistent server for the whole run keeps each start fast; a no-op when it runs.
if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
  "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-

# Wine starts some processes on demand that outlive the program: the desktop
# (explorer.exe /desktop) when a process first needs a window (a COM
# apartment's too), living on while any process uses the desktop. They keep
# the host descriptors of the process that started them, so a pipe given as
# the program's output (ctest's) stays open after the program has ended, and
# its reader waits until no other program uses the desktop: a test of half a
# second took its 120 s time-out beside another at ctest -j 2. Output that is
# no terminal goes through a file that such processes may keep instead, and
# tail relays it while the program runs and ends when it ends.
if [ -t 1 ] && [ -t 2 ]; then
  exec "$wine" "$@"
fi
spool=$(mktemp -d "${TMPDIR:-/tmp}/wine-exec.XXXXXX")
trap 'rm -rf "$spool"' EXIT
out=$spool/out err=$spool/err
[ -t 1 ] && out=/dev/stdout
[ -t 2 ] && err=/dev/stderr
: >"$spool/out"
: >"$spool/err"
"$wine" "$@" <&0 >"$out" 2>"$err" &
pid=$!
# A program in the background ignores Ctrl+C: pass it on, as a kill of this script.
trap 'kill -INT $pid 2>/dev/null' INT
trap 'kill -TERM $pid 2>/dev/null' TERM
relays=()
if [ "$out" = "$spool/out" ]; then
  tail -s 0.05 -n +1 -f --pid=$pid "$spool/out" &
  relays+=($!)
fi
if [ "$err" = "$spool/err" ]; then
  tail -s 0.05 -n +1 -f --pid=$pid "$spool/err" >&2 &
  relays+=($!)
fi
set +e
while :; do
  wait $pid
  rc=$?
  kill -0 $pid 2>/dev/null || break
done
wait "${relays[@]}"
exit $rc
