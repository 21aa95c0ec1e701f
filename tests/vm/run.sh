#!/usr/bin/env bash
# Boots the test machine (Debian's kernel under qemu, software emulation, the
# host's root shared read-only) and runs the given test programs inside it, in
# order. The guest's verdict is this script's exit status; on failure the
# guest's output and the end of its console follow.
#
# Usage: run.sh CACHE_DIR PROGRAM...
#   CACHE_DIR  the folder that setup.sh prepared
#   PROGRAM    test programs, already built on the host (the guest cannot build)
# Environment: VM_TIMEOUT (seconds for the whole boot, default 420),
#   VM_PROGRAM_TIMEOUT (seconds for each program, default 240),
#   VM_CPUS (default 2), VM_MEMORY (MiB, default 2048); the sanitizer options
#   (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS, TSAN_OPTIONS) and GTEST_*
#   settings of the caller pass on to the programs; VM_TEST_OUTPUT, when set,
#   receives the files the programs left in the results share's test-output.
set -euo pipefail

cache=${1:?usage: run.sh CACHE_DIR PROGRAM...}
shift
[ $# -gt 0 ] || { echo "run: no test program given" >&2; exit 2; }
cache=$(cd "$cache" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
kernel=$(cd "$cache/kernel" && pwd -P)
[ -e "$kernel/.complete" ] || { echo "run: $cache is not prepared, run setup.sh first" >&2; exit 2; }

# The guest sees this folder through the root share; the results share is the
# one place it writes to the host.
run="$cache/run"
rm -rf "$run"
mkdir -p "$run/results"
for program in "$@"; do
    [ -x "$program" ] || { echo "run: $program is not a built program" >&2; exit 2; }
    echo "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
done >"$run/programs"
env | grep -E '^(ASAN|LSAN|UBSAN|TSAN)_OPTIONS=|^GTEST_' | sed "s/'/'\\\\''/g; s/=/='/; s/^/export /; s/\$/'/" \
    >"$run/environment" || true

start=$(date +%s)
status=0
timeout -k 10 "${VM_TIMEOUT:-420}" qemu-system-x86_64 \
    -accel tcg,thread=multi -smp "${VM_CPUS:-2}" -m "${VM_MEMORY:-2048}" \
    -display none -monitor none -serial "file:$run/console.log" -no-reboot -nic none \
    -kernel "$kernel/vmlinuz" -initrd "$kernel/initramfs.cpio.gz" \
    -append "console=ttyS0 loglevel=4 panic=-1 guestinit=$here/guest.sh vmrun=$run vmkernel=$kernel vmprogramtimeout=${VM_PROGRAM_TIMEOUT:-240}" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$run/results,mount_tag=results,security_model=none" \
    </dev/null || status=$?
seconds=$(($(date +%s) - start))

# Pictures the programs left for people: into the build's test-output folder.
if [ -n "${VM_TEST_OUTPUT:-}" ] && [ -d "$run/results/test-output" ]; then
    mkdir -p "$VM_TEST_OUTPUT"
    cp -r "$run/results/test-output/." "$VM_TEST_OUTPUT/"
fi

verdict=$(cat "$run/results/status" 2>/dev/null || echo none)
if [ "$verdict" = 0 ]; then
    grep -E '^guest: |^\[  (PASSED|FAILED)  \]' "$run/results/guest.log" || true
    echo "run: the guest passed in $seconds s"
    exit 0
fi

if [ "$verdict" = none ]; then
    echo "run: the guest left no verdict (qemu status $status after $seconds s)"
else
    echo "run: the guest failed after $seconds s"
fi
echo "----- guest output -----"
cat "$run/results/guest.log" 2>/dev/null || echo "(none)"
echo "----- end of the guest's console -----"
tail -n 40 "$run/console.log" 2>/dev/null || echo "(none)"
exit 1
