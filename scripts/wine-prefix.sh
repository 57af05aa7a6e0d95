#!/usr/bin/env bash
# Creates a quiet private Wine prefix: no crash dialog, a fixed virtual desktop
# so window frames and centring behave the same on every machine.
set -euo pipefail
prefix=$1 arch=$2 wine=$3
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all
wine_quiet_env
rm -rf "$prefix"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.ready"
