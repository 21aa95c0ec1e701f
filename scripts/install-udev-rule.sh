#!/usr/bin/env bash
# Installs the udev rule that lets a normal user update the controller's
# firmware (packaging/udev/70-quorvel-one.rules) when it is missing, has udev
# reload its rules and apply them to a controller already waiting in update
# mode, and says once what it did. Says nothing when the rule is in place.
#
# Environment: QUORVEL_UDEV_RULES_DIR, the rules folder (default /etc/udev/rules.d).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rule="$repo/packaging/udev/70-quorvel-one.rules"
target="${QUORVEL_UDEV_RULES_DIR:-/etc/udev/rules.d}/$(basename "$rule")"

[ -e "$target" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

$sudo install -D -m 0644 "$rule" "$target"

# Without a running udev daemon (a container, a chroot) there is nothing to
# reload: udev reads the rule when it starts.
if $sudo udevadm control --reload >/dev/null 2>&1; then
    $sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=16c0 --attr-match=idProduct=0478 \
        >/dev/null 2>&1 || true
    done="udev has reloaded its rules"
else
    done="no udev daemon answered the reload; udev reads the rule when it starts"
fi

echo "Installed $target so that firmware updates work without root ($done)."
