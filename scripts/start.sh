#!/usr/bin/env bash
# Installs what is missing (packages, the udev rule for firmware updates),
# builds the application (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-udev-rule.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF
cmake --build build/release --target QuorvelOneConsole -j "$(nproc)"
exec build/release/QuorvelOneConsole "$@"
