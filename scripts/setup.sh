#!/usr/bin/env bash
# Installs what building, testing and running the programs needs on Debian 12.
# Safe to run again: it only installs what is missing.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
      libwine-dev googletest wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick
      xdotool zip unzip fonts-wine clang-format perl chromium python3 python3-yaml
      nlohmann-json3-dev osslsigncode openssl)
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done
# Node.js and npm run the host-side checks (tests/host). Machines that come
# with them keep theirs; a bare Debian gets its own.
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
