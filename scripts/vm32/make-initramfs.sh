#!/usr/bin/env bash
# Packs the 32-bit test machine's initramfs: a static busybox, the kernel
# modules that the host root over 9p and the overlay need, and initramfs-init.
# Usage: make-initramfs.sh KERNEL_ROOT KERNEL_VERSION OUT.cpio.gz
#   KERNEL_ROOT: where the kernel package is unpacked (lib/modules/VERSION in it)
set -euo pipefail
kroot=$1 kver=$2 out=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/{bin,modules,proc,dev,sys}
cp /bin/busybox "$tmp/bin/busybox"
for a in sh mount umount insmod sed tr cat mkdir switch_root sleep echo; do ln -s busybox "$tmp/bin/$a"; done
# Dependencies first, each module once.
for m in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -d "$kroot" -S "$kver" --show-depends "$m" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r ko; do
  cp "$ko" "$tmp/modules/"
  basename "$ko" >>"$tmp/modules.order"
done
cp "$here/initramfs-init" "$tmp/init"; chmod 755 "$tmp/init"
(cd "$tmp" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$out.tmp"
mv "$out.tmp" "$out"
