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
exec "$wine" "$@"
