#!/usr/bin/env bash
# Runs a test program on an X display of its own. Test programs run side by
# side, and a window that takes the keyboard focus takes it from every other
# window on its display: an editor open in another program would close.
# Xvfb picks a free display number itself and tells it when it is ready.
set -u

coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
trap 'kill "$XVFB_PID" 2>/dev/null' EXIT

if ! read -r -t 30 number <&"${XVFB[0]}"; then
    echo "run-on-own-display: Xvfb did not start" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
