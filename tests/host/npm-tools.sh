#!/usr/bin/env bash
# Installs the npm packages of the host-side checks (package.json and its lock
# beside this script) into TOOLS_DIR, once per lock: a folder installed from
# the same lock is used as it stands, without asking the registry, and npm
# takes what its cache has before the network. Tests that run at once share
# the folder; a lock keeps them to one install.
# Usage: npm-tools.sh TOOLS_DIR
set -euo pipefail
tools=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v npm >/dev/null || { echo "npm is missing: scripts/setup.sh installs it"; exit 1; }
mkdir -p "$tools"
exec 9>"$tools/.install-lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$tools/installed-lock.json"; then
  rm -f "$tools/installed-lock.json"
  cp "$here/package.json" "$here/package-lock.json" "$tools/"
  npm ci --prefer-offline --no-audit --no-fund --prefix "$tools" >"$tools/npm.log" 2>&1 ||
    { cat "$tools/npm.log"; exit 1; }
  cp "$here/package-lock.json" "$tools/installed-lock.json"
fi
