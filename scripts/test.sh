#!/usr/bin/env bash
# Installs what is missing, builds the debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (those that need a display
# under Xvfb). Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON
cmake --build build/test -j "$(nproc)"

cd build/test
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
