#!/usr/bin/env bash
# What the emulated 32-bit test machine needs on the host, from Debian's
# packages: QEMU (TCG), a static busybox for the initramfs and kmod (depmod);
# and Debian's amd64 kernel (it runs 32-bit programs), unpacked into
# KERNEL_DIR rather than installed, so the host's own boot set-up is left alone.
# Usage: setup-host.sh KERNEL_DIR   (prints the kernel version)
set -euo pipefail
dir=$1
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
need=()
for p in qemu-system-x86 busybox-static kmod; do have "$p" || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get update -q >&2
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >&2
fi
# The kernel package that linux-image-amd64 stands for.
pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
if [ -z "$pkg" ]; then
  $SUDO apt-get update -q >&2
  pkg=$(apt-cache depends linux-image-amd64 | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
fi
kver=${pkg#linux-image-}
if [ ! -f "$dir/$kver/ready" ]; then
  rm -rf "$dir/$kver"; mkdir -p "$dir/$kver"
  (cd "$dir" && apt-get download -q "$pkg" >&2)
  dpkg-deb -x "$dir/${pkg}_"*.deb "$dir/$kver/root"
  rm -f "$dir/${pkg}_"*.deb
  depmod -b "$dir/$kver/root" "$kver"
  touch "$dir/$kver/ready"
fi
echo "$kver"
