#!/bin/sh
# The test machine's own first process, on the host's root with a writable
# overlay. Loads the kernel modules, runs every test program that the host
# listed for this run and leaves the verdict for the host: the programs' output
# in guest.log and the exit status in the file status, both in the results
# share. The kernel command line brings two paths:
#   vmrun     the host's folder for this run (programs, environment)
#   vmkernel  the unpacked kernel whose modules the guest loads
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /results
mount -t 9p -o trans=virtio,version=9p2000.L results /results
exec >/results/guest.log 2>&1

elapsed() { cut -d' ' -f1 /proc/uptime; }
finish() {
    echo "guest: verdict $1 after ${2:-$(elapsed)} s"
    echo "$1" >/results/status
    sync
    busybox poweroff -f
}

# No udev here: modprobe finds the unpacked modules where the running kernel
# looks for them, and devtmpfs gives the device nodes.
modules=/lib/modules/$(uname -r)
mkdir -p "$modules"
mount --bind "$vmkernel$modules" "$modules"
while read -r module; do
    modprobe "$module" || { echo "guest: cannot load $module"; finish 1; }
done <"$vmkernel/guest-modules"
mount -t configfs configfs /sys/kernel/config

[ -f "$vmrun/environment" ] && . "$vmrun/environment"

# The transfer jobs show their progress windows: a virtual display for them.
if command -v Xvfb >/dev/null; then
    Xvfb :7 -nolisten tcp -screen 0 1024x768x24 >/results/xvfb.log 2>&1 &
    for _ in $(seq 100); do
        [ -e /tmp/.X11-unix/X7 ] && break
        sleep 0.1
    done
    [ -e /tmp/.X11-unix/X7 ] && export DISPLAY=:7 || echo "guest: no virtual display (see xvfb.log)"
fi

verdict=0
while read -r program; do
    [ -n "$program" ] || continue
    echo "guest: [$(elapsed) s] running $program"
    # Every program gets its own bound so that a hang still leaves a verdict.
    timeout -k 5 "${vmprogramtimeout:-240}" "$program" || {
        echo "guest: $program failed with status $?"
        verdict=1
    }
done <"$vmrun/programs"

if [ "$verdict" != 0 ]; then
    echo "guest: kernel messages"
    dmesg | tail -n 60
fi
finish "$verdict"
