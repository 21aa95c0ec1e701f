#!/usr/bin/env bash
# Prepares the test machine: checks that the programs it needs are installed,
# takes Debian's own kernel and the few modules the tests load out of
# the linux-image-amd64 package (unpacked, never installed: installing it pulls
# in udev and takes minutes) and builds the small initramfs that boots it.
#
# Usage: setup.sh CACHE_DIR
#
# Everything lands in CACHE_DIR (a folder of the build tree); a later run only
# redoes what changed. The package's ABI suffix moves with Debian's security
# updates, so the kernel is resolved anew at every run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${1:?usage: setup.sh CACHE_DIR}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# Modules that the initramfs loads to mount the host's root over virtio 9p with
# a writable overlay, and those that the guest loads for the tests: the ALSA
# sequencer with its bridge to raw MIDI ports, the USB MIDI class driver, the
# dummy host controller with its gadget side, the gadget functions (MIDI and
# FunctionFS) and the HID driver that claims the bootloader first.
root_modules="virtio_pci 9pnet_virtio 9p overlay"
guest_modules="configfs snd-seq snd-seq-midi snd-usb-audio usbhid dummy_hcd libcomposite usb_f_midi usb_f_fs"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# What the machine runs comes from scripts/install-deps.sh --tests, before any
# test starts: the emulator, busybox for the initramfs, the module tools, the
# system's udev daemon (the guest gives out device rights with it), xdotool,
# xwd and netpbm (the whole application's programs press its buttons and take
# pictures of its window) and Xvfb.
missing=""
for program in qemu-system-x86_64 /bin/busybox modprobe depmod udevadm xdotool xwd xwdtopnm pnmtopng Xvfb; do
    PATH="$PATH:/usr/sbin:/sbin" command -v "$program" >/dev/null 2>&1 || missing="$missing $program"
done
if [ -n "$missing" ]; then
    echo "setup: not found:$missing: run scripts/install-deps.sh --tests" >&2
    exit 1
fi

kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

package=$(kernel_package)
if [ -z "$package" ]; then
    $sudo apt-get update -q
    package=$(kernel_package)
fi
[ -n "$package" ] || { echo "setup: cannot resolve the kernel behind linux-image-amd64" >&2; exit 1; }
kver=${package#linux-image-}
kernel="$cache/kernel-$kver"

if [ ! -e "$kernel/.complete" ]; then
    echo "setup: fetching $package"
    rm -rf "$cache"/kernel-* "$cache/unpack"
    mkdir -p "$cache/unpack"
    (cd "$cache/unpack" && { apt-get download -q "$package" ||
        { $sudo apt-get update -q && apt-get download -q "$package"; }; })

    # Unpack every module once, let depmod find the dependencies of the modules
    # we load, and keep only those.
    full="$cache/unpack/root"
    mkdir -p "$full"
    dpkg-deb --fsys-tarfile "$cache"/unpack/*.deb |
        tar -x -C "$full" --wildcards "./boot/vmlinuz-$kver" "./lib/modules/$kver"
    depmod -b "$full" "$kver"

    mkdir -p "$kernel/lib/modules/$kver"
    cp "$full/boot/vmlinuz-$kver" "$kernel/vmlinuz"
    cp "$full/lib/modules/$kver"/modules.{order,builtin,builtin.modinfo} "$kernel/lib/modules/$kver/"
    for module in $root_modules $guest_modules; do
        modprobe -d "$full" -S "$kver" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
    done | sort -u | while read -r path; do
        relative=${path#"$full"/}
        mkdir -p "$kernel/$(dirname "$relative")"
        cp "$path" "$kernel/$relative"
    done
    depmod -b "$kernel" "$kver"

    # The initramfs has no modprobe: it loads its modules in this order.
    for module in $root_modules; do
        modprobe -d "$kernel" -S "$kver" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
    done | awk '!seen[$0]++' >"$kernel/root-modules"
    echo "$guest_modules" | tr ' ' '\n' >"$kernel/guest-modules"

    rm -rf "$cache/unpack"
    touch "$kernel/.complete"
fi

# The initramfs: busybox, the modules that mount the root, and our init.
initramfs="$kernel/initramfs.cpio.gz"
if [ ! -e "$initramfs" ] || [ "$here/init" -nt "$initramfs" ] || [ /bin/busybox -nt "$initramfs" ]; then
    tree="$cache/initramfs"
    rm -rf "$tree"
    mkdir -p "$tree/bin" "$tree/modules"
    cp /bin/busybox "$tree/bin/busybox"
    ln -s busybox "$tree/bin/sh"
    while read -r path; do
        cp "$path" "$tree/modules/"
        basename "$path" >>"$tree/modules/order"
    done <"$kernel/root-modules"
    cp "$here/init" "$tree/init"
    chmod 755 "$tree/init"
    (cd "$tree" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$initramfs.part"
    mv "$initramfs.part" "$initramfs"
    rm -rf "$tree"
fi

ln -sfn "kernel-$kver" "$cache/kernel"
echo "setup: kernel $kver ready in $kernel"
