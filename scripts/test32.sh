#!/usr/bin/env bash
# Runs the 32-bit checks: the i686 test programs (each once as a whole, with
# GoogleTest XML), the demo engines, RekenBatch and the 32-bit release zip end
# to end. Where 32-bit Wine runs on this machine they run here; where the
# kernel cannot execute 32-bit programs they run in a machine emulated by QEMU
# (TCG) that boots this machine's own root file system read-only over 9p, with
# a tmpfs as its writable layer: nothing is built for it but a small initramfs.
# Results go to build/i686/test32/ (NAME.xml, NAME.log, steps.tsv,
# console.log); the exit code is 0 only when every check ran and passed.
#
# Usage: scripts/test32.sh [--zip dist/RekenTest-<version>-win32.zip] [--zip64 ...-win64.zip] [TEST_PROGRAM ...]
#   With the x86_64 build's CrossBitness_test, it runs too (in a 64-bit prefix,
#   which runs both bitnesses), and with both zips each zip's RekenBatch runs
#   the other's demo engine.
#   Without test programs, the default list below. The i686 build must exist
#   (cmake --preset i686 && cmake --build --preset i686).
#   env: VM32_BUDGET (s, default 2400): test programs that would start later
#        are reported as not run; VM32_TIMEOUT (s, default 3000): hard limit of
#        the whole machine run; VM32_MEM (MiB, 6144); VM32_FORCE=1 uses the
#        machine even where 32-bit Wine runs natively.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
build=$root/build/i686
results=$build/test32
zip="" zip64=""
tests=()
while [ $# -gt 0 ]; do
  case $1 in
    --zip) zip=$(realpath "$2"); shift 2 ;;
    --zip64) zip64=$(realpath "$2"); shift 2 ;;
    -*) echo "usage: scripts/test32.sh [--zip ZIP] [--zip64 ZIP] [TEST_PROGRAM ...]" >&2; exit 2 ;;
    *) tests+=("$1"); shift ;;
  esac
done
# Without names, every test program of the build, in the build's order
# (test-programs.tsv, written by cmake/TestPrograms.cmake).
programs=$build/test-programs.tsv
[ -f "$programs" ] || { echo "missing $programs: build the i686 tree first" >&2; exit 2; }
[ ${#tests[@]} -eq 0 ] && mapfile -t tests < <(cut -f1 "$programs")
for t in "${tests[@]}"; do
  folder=$(awk -F'\t' -v n="$t" '$1 == n { print $2 }' "$programs")
  [ -n "$folder" ] || { echo "$t is not a test program of the build ($programs)" >&2; exit 2; }
  [ -f "$build/$folder/$t.exe" ] || { echo "missing $build/$folder/$t.exe: build the i686 tree first" >&2; exit 2; }
done

# The cross-bitness checks: the x86_64 build's, where it has them.
cross=""
[ -f "$root/build/x86_64/bin/CrossBitness_test.exe" ] && [ -f "$root/build/x86_64/bin/RekenTest.dll" ] &&
  cross=$root/build/x86_64/bin
rm -rf "$results"; mkdir -p "$results"
cat >"$results/job.env" <<ENV
ROOT='$root'
BUILD='$build'
ZIP='$zip'
TESTS='${tests[*]}'
PROGRAMS='$programs'
BUDGET=${VM32_BUDGET:-2400}
CROSS='$cross'
ZIP64='$zip64'
ENV
started=$(date +%s)

if [ "${VM32_FORCE:-0}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "=== i686: 32-bit Wine runs here: the checks run without the emulator"
  code=0
  RESULTS=$results scripts/vm32/guest-job.sh || code=$?
  echo "$code" >"$results/guest-exit-code"
else
  echo "=== i686: this kernel cannot execute 32-bit programs: the checks run in an emulated machine"
  t0=$(date +%s)
  kernels=$build/vm32/kernel
  mkdir -p "$kernels"
  kver=$(scripts/vm32/setup-host.sh "$kernels")
  kroot=$kernels/$kver/root
  initrd=$build/vm32/initramfs-$kver.cpio.gz
  [ -f "$initrd" ] && [ "$initrd" -nt scripts/vm32/initramfs-init ] ||
    scripts/vm32/make-initramfs.sh "$kroot" "$kver" "$initrd"
  echo "=== i686: machine prepared (QEMU, kernel $kver, initramfs) in $(( $(date +%s) - t0 )) s"
  cp scripts/vm32/guest-job.sh "$results/job.sh"
  echo "=== i686: machine up (2 processors, TCG), results in $results"
  # -cpu max,-smap: QEMU 7.2's TCG checks the user stack read at a 32-bit iret
  #   as a supervisor access, which SMAP faults: the guest kernel oopses in
  #   every 32-bit process unless SMAP is off.
  # panic=-1 with -no-reboot: a guest kernel panic ends QEMU at once.
  # The host's root is shared read-only; only the results folder is writable.
  code=0
  timeout -k 30 "${VM32_TIMEOUT:-3000}" qemu-system-x86_64 -machine q35 \
    -accel tcg,thread=multi,tb-size=512 -cpu max,-smap -smp 2 -m "${VM32_MEM:-6144}" \
    -no-reboot -nographic -monitor none -serial "file:$results/console.log" -nic none \
    -kernel "$kroot/boot/vmlinuz-$kver" -initrd "$initrd" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 rwsize=5g guestinit=$root/scripts/vm32/guest-init results=$results job=$results/job.sh" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" || code=$?
  [ $code = 124 ] && echo "FAIL i686: the emulated machine ran past ${VM32_TIMEOUT:-3000} s and was stopped"
  grep -a '^vm32: ' "$results/console.log" || true
fi
echo "=== i686: 32-bit checks: $(( $(date +%s) - started )) s"
scripts/vm32/summary.sh "$results"
