#!/usr/bin/env bash
# Builds the Windows release: Release builds for i686 and x86_64, packed as
# dist/RekenTest-<version>-win32.zip and dist/RekenTest-<version>-win64.zip.
# The same commit gives byte-identical zips: file times come from the commit,
# entries are sorted, and the binaries carry no link time.
#
# Usage: scripts/package.sh [--out DIR] [i686|x86_64 ...]   (default: both, into dist/)
#   BUILD_ROOT=... builds in DIR/<arch> instead of build/<arch> (the builds of
#   scripts/test.sh are reused). JOBS=... limits parallel compiles.
#   REKEN_SIGN_PFX=FILE.pfx (and REKEN_SIGN_PASSWORD, its password) signs every
#   .exe and .dll with that certificate (Authenticode, SHA-256); without it
#   the binaries stay unsigned. See docs/windows.md.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh
root=$PWD

out=$root/dist
archs=()
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    i686|x86_64) archs+=("$1"); shift ;;
    *) echo "usage: scripts/package.sh [--out DIR] [i686|x86_64 ...]" >&2; exit 2 ;;
  esac
done
[ ${#archs[@]} -eq 0 ] && archs=(i686 x86_64)
case $out in /*) ;; *) out=$root/$out ;; esac
build_root=${BUILD_ROOT:-$root/build}
case $build_root in /*) ;; *) build_root=$root/$build_root ;; esac

./scripts/setup.sh
# Every file in the zips gets the commit's time (UTC, as zip keeps local time).
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
export TZ=UTC LC_ALL=C SOURCE_DATE_EPOCH=$epoch
[ -n "$(git status --porcelain 2>/dev/null)" ] &&
  echo "note: the working tree has changes that are not committed; they are packed too"

sign_pfx=${REKEN_SIGN_PFX:-}
if [ -n "$sign_pfx" ]; then
  [ -f "$sign_pfx" ] || { echo "REKEN_SIGN_PFX: no file $sign_pfx" >&2; exit 2; }
  # A signing key belongs in a secret store, never in the repository.
  if git ls-files --error-unmatch -- "$sign_pfx" >/dev/null 2>&1; then
    echo "REKEN_SIGN_PFX: $sign_pfx is a file of the repository; keep the certificate out of it" >&2
    exit 2
  fi
fi
# sign_binaries DIR DESCRIPTION: signs every .exe and .dll under DIR in place.
# The signing time is the commit's, so the same certificate gives the same
# bytes; the password goes through a pipe, never the command line.
sign_binaries() {
  local dir=$1 description=$2 file count=0
  while IFS= read -r -d '' file; do
    # (osslsigncode cannot read an empty password from a file: none is given then.)
    osslsigncode sign -pkcs12 "$sign_pfx" ${REKEN_SIGN_PASSWORD:+-readpass <(printf '%s' "$REKEN_SIGN_PASSWORD")} \
      -h sha256 -time "$epoch" -n "$description" -in "$file" -out "$file.signed" </dev/null >/dev/null ||
      { echo "signing $file failed" >&2; rm -f "$file.signed"; return 1; }
    mv "$file.signed" "$file"
    count=$((count + 1))
  done < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
  echo "=== signed $count binaries with $sign_pfx"
}

# Text for Windows: CRLF line ends (cmd.exe misreads labels in LF-only scripts).
crlf() { sed 's/\r*$/\r/' "$1"; }

mkdir -p "$out"
# Each zip ships the other bitness's RekenBatch too (its workers run engines of
# that bitness): both are built whichever zips are asked for.
for arch in i686 x86_64; do
  build=$build_root/$arch
  echo "=== $arch: build the shipped programs and engines in $build"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target shipped -j"${JOBS:-$(nproc)}"
done
for arch in "${archs[@]}"; do
  bits=$(bits_of "$arch")
  build=$build_root/$arch
  case $arch in i686) other=x86_64 otherfolder=x64 ;; *) other=i686 otherfolder=x86 ;; esac

  version=$(awk '$1 == "version" { print $2 }' "$build/shipped.txt")
  name=RekenTest-$version-win$bits
  stage=$build/package
  top=$stage/$name
  zip=$out/$name.zip
  # The earlier zip goes first: a signing that fails leaves none behind.
  rm -rf "$stage" "$zip"
  mkdir -p "$top/demo/examples" "$top/licences"
  batch=""
  while read -r kind file; do
    case $kind in
      program)
        cp "$file" "$top/"
        if [ "$(basename "$file")" = RekenBatch.exe ]; then
          batch="  RekenBatch.exe     runs the engines over case folders (demo\\cases); RekenBatch --help"
          batch+=$'\r\n'"  $otherfolder\\RekenBatch.exe its workers for $(bits_of "$other")-bit engines, so that a $bits-bit"
          batch+=$'\r\n'"                     engine and its $(bits_of "$other")-bit port compare in one run (--against)"
        fi ;;
      engine) cp "$file" "$top/demo/" ;;
    esac
  done < "$build/shipped.txt"
  mkdir -p "$top/$otherfolder"
  otherbatch=$(awk '$1 == "program" && $2 ~ /RekenBatch\.exe$/ { print $2 }' "$build_root/$other/shipped.txt")
  [ -n "$otherbatch" ] || { echo "$other's build ships no RekenBatch.exe" >&2; exit 1; }
  cp "$otherbatch" "$top/$otherfolder/RekenBatch.exe"
  cp demo/examples/*.xml "$top/demo/examples/"
  [ -d demo/cases ] && cp -r demo/cases "$top/demo/cases"
  for f in register-demo-engines.cmd unregister-demo-engines.cmd; do
    crlf "packaging/$f" | sed "s/@BITS@/$bits/g; s/@VERSION@/$version/g" > "$top/$f"
  done
  crlf packaging/README.txt | sed "s/@BITS@/$bits/g; s/@VERSION@/$version/g; s/@ZIPNAME@/$name.zip/g" |
    awk -v batch="$batch" '/^@BATCH@/ { if (batch != "") print batch "\r"; next } { print }' > "$top/README.txt"
  crlf LICENSE > "$top/LICENSE.txt"
  crlf packaging/THIRD-PARTY-NOTICES.txt > "$top/THIRD-PARTY-NOTICES.txt"
  for f in packaging/licences/*.txt; do crlf "$f" > "$top/licences/$(basename "$f")"; done

  [ -z "$sign_pfx" ] || sign_binaries "$top" "RekenTest $version"

  # Same modes and times everywhere, entries in byte order, no extra fields.
  find "$top" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  find "$top" -exec touch -h -d "@$epoch" {} +
  (cd "$stage" && find "$name" -print | sort | zip -q -X -9 "$zip" -@)
  echo "=== $zip"
done
