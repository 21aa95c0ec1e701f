#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the application need, asking apt
# only for what is missing.
#
#   bash scripts/install-deps.sh [--tests] [package...]
#
# --tests adds every program the tests start: the X tools that drive and look
# at the application's window on the host, and what the virtual machine of the
# real-platform run needs (its emulator, its initramfs's busybox, the module
# tools, the guest's udev daemon). No test installs anything itself, so these
# must be in place before ctest runs. Further packages may be named.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source juce-tools
    libasound2-dev libusb-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils fonts-dejavu-core
)

test_packages=(
    # On the host: Xvfb (xvfb-run, xauth), xwininfo and xprop (x11-utils), the
    # mouse and keys (xdotool), the private mount namespace of a started
    # application (unshare, util-linux).
    xvfb xauth x11-utils xdotool util-linux
    # The virtual machine: the emulator, busybox for its initramfs, modprobe and
    # depmod (kmod), the sequencer tools (alsa-utils), the guest's udev daemon,
    # and the window pictures taken inside it (xwd from x11-apps, netpbm).
    qemu-system-x86 busybox-static kmod alsa-utils udev x11-apps netpbm
)

wanted=("${packages[@]}")
for argument in "$@"; do
    if [ "$argument" = --tests ]; then
        wanted+=("${test_packages[@]}")
    else
        wanted+=("$argument")
    fi
done

missing=()
declare -A seen=()
for p in "${wanted[@]}"; do
    [ -z "${seen[$p]:-}" ] || continue
    seen[$p]=1
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
