#!/usr/bin/env bash
# The signed release: scripts/package.sh run again with a throw-away test
# certificate (from the builds the given zips came from; nothing is rebuilt).
# Every .exe and .dll of each signed zip must carry a valid SHA-256
# Authenticode signature by that certificate and, with the signature taken
# off (osslsigncode remove-signature), be byte for byte the binary of the
# given unsigned zip, which must carry none; every other file and entry must
# be the same. Planted: a signed binary changed after signing, an unsigned
# one, and one signed by another certificate must each be refused. With
# --e2e, the signed 64-bit zip also runs end to end (tests/package/e2e.sh);
# this machine runs no 32-bit code.
# Usage: tests/package/check-signed.sh [--e2e BUILD_DIR] dist/RekenTest-<version>-win32.zip ...
#   BUILD_ROOT as for scripts/package.sh, when the zips were built elsewhere.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib.sh"
e2e_build=""
[ "${1:-}" = --e2e ] && { e2e_build=$(realpath "$2"); shift 2; }
[ $# -gt 0 ] || { echo "usage: tests/package/check-signed.sh [--e2e BUILD_DIR] ZIP..." >&2; exit 2; }

work=$root/build/signed
rm -rf "$work"
mkdir -p "$work/cert" "$work/dist"
failures=0
fail() { echo "FAIL signed: $*"; failures=$((failures + 1)); }

# new_certificate DIR NAME: a self-signed code-signing certificate, as
# DIR/cert.pem and DIR/sign.pfx (password in DIR/password).
new_certificate() {
  local dir=$1 name=$2
  mkdir -p "$dir"
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=$name" \
    -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>"$dir/openssl.log"
  openssl rand -hex 16 >"$dir/password"
  openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" -out "$dir/sign.pfx" \
    -passout "file:$dir/password" 2>>"$dir/openssl.log"
}
new_certificate "$work/cert" "RekenTest throw-away test certificate"

archs=()
for zip in "$@"; do archs+=("$(arch_of_zip "$zip")"); done
REKEN_SIGN_PFX=$work/cert/sign.pfx REKEN_SIGN_PASSWORD=$(cat "$work/cert/password") \
  "$root/scripts/package.sh" --out "$work/dist" "${archs[@]}" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; echo "FAIL signed: scripts/package.sh with a certificate failed"; exit 1; }

# signed_check SIGNED UNSIGNED: SIGNED carries a valid SHA-256 signature by the
# test certificate and is UNSIGNED once the signature is taken off. Prints
# why not and fails otherwise.
signed_check() {
  local signed=$1 unsigned=$2 out
  if ! out=$(osslsigncode verify -CAfile "$work/cert/cert.pem" -in "$signed" 2>&1); then
    echo "no valid signature by the test certificate ($(grep -oE 'message digest .*MISMATCH|Verify error: .*|No signature found' <<<"$out" |
      sed 's/ *: .* MISMATCH/ MISMATCH/' | sort -u | paste -sd ';' -))"
    return 1
  fi
  grep -q '^Message digest algorithm *: SHA256' <<<"$out" || { echo "not signed with SHA-256"; return 1; }
  rm -f "$work/stripped"
  osslsigncode remove-signature -in "$signed" -out "$work/stripped" >/dev/null 2>&1 ||
    { echo "osslsigncode cannot take the signature off"; return 1; }
  cmp -s "$work/stripped" "$unsigned" || { echo "differs from the unsigned build beyond the signature"; return 1; }
}

# entries ZIP: each entry's mode, time and name, in the zip's order.
entries() { zipinfo -T "$1" | awk 'NF >= 8 && $2 ~ /^[0-9]/ { $2 = $3 = $4 = $5 = $6 = ""; print }'; }

signed_zips=()
for zip in "$@"; do
  name=$(basename "$zip" .zip)
  signed=$work/dist/$name.zip
  [ -f "$signed" ] || { fail "$name: package.sh made no signed zip"; continue; }
  signed_zips+=("$signed")
  before=$failures
  [ "$(entries "$zip")" = "$(entries "$signed")" ] ||
    fail "$name: the signed zip's entries (names, modes, times) are not those of the unsigned one"
  rm -rf "$work/u" "$work/s"
  unzip -q "$zip" -d "$work/u"
  unzip -q "$signed" -d "$work/s"
  count=0
  while IFS= read -r -d '' f; do
    rel=${f#"$work"/u/}
    if [[ ${rel,,} == *.exe || ${rel,,} == *.dll ]]; then
      # Without a certificate package.sh leaves every binary unsigned.
      osslsigncode extract-signature -in "$f" -out "$work/signature" >/dev/null 2>&1 &&
        fail "$rel: signed in the zip given as unsigned ($name.zip)"
      why=$(signed_check "$work/s/$rel" "$f") || fail "$rel: $why"
      count=$((count + 1))
    else
      cmp -s "$f" "$work/s/$rel" || fail "$rel: not a binary, yet it differs in the signed zip"
    fi
  done < <(find "$work/u" -type f -print0 | sort -z)
  [ $count -gt 0 ] || fail "$name: no binaries"
  if [ $failures = "$before" ]; then
    echo "ok signed $name: $count binaries, each with a valid SHA-256 signature by the test certificate and the unsigned bytes beneath"
  fi
done

# Planted: each must be refused. One binary of the first signed zip stands in.
rm -rf "$work/s" && unzip -q "${signed_zips[0]}" -d "$work/s"
rm -rf "$work/u" && unzip -q "$1" -d "$work/u"
rel=$(cd "$work/u" && find . -type f -name RekenBatch.exe | sort | head -1)
mkdir -p "$work/planted"
# plant LABEL FILE: signed_check must refuse FILE (against the unsigned RekenBatch.exe).
plant() {
  local why
  if why=$(signed_check "$2" "$work/u/$rel"); then
    fail "planted: $1 passed the check"
  else
    echo "ok signed check refuses $1: $(head -1 <<<"$why")"
  fi
}
cp "$work/s/$rel" "$work/planted/changed.exe"
# One byte in the middle of the image flipped, as tampering after signing would.
offset=$(($(stat -c %s "$work/planted/changed.exe") / 2))
byte=$(od -An -tu1 -j $offset -N1 "$work/planted/changed.exe" | tr -d ' ')
printf '%b' "\\0$(printf %03o $((byte ^ 0xff)))" | dd of="$work/planted/changed.exe" bs=1 seek=$offset conv=notrunc status=none
plant "a binary changed after signing" "$work/planted/changed.exe"
plant "an unsigned binary" "$work/u/$rel"
new_certificate "$work/other" "Another certificate"
osslsigncode sign -pkcs12 "$work/other/sign.pfx" -readpass "$work/other/password" -h sha256 \
  -in "$work/u/$rel" -out "$work/planted/other.exe" >/dev/null
plant "a binary signed by another certificate" "$work/planted/other.exe"

if [ -n "$e2e_build" ]; then
  . "$root/scripts/display.sh"  # the window programs need one
  for signed in "${signed_zips[@]}"; do
    [ "$(arch_of_zip "$signed")" = x86_64 ] || continue
    E2E_WORK=$work/e2e "$root/tests/package/e2e.sh" "$signed" "$e2e_build" || fail "$(basename "$signed"): end to end"
  done
fi
[ $failures -eq 0 ]
