#!/usr/bin/env bash
# Installs what is missing, builds the debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (those that need a display
# under Xvfb). Then builds the test programs that run more than one thread with
# ThreadSanitizer, in a build folder of their own, and runs their tests (label
# "threads"); a report of the sanitizer fails the test it came from. Arguments
# go to both runs of ctest. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON
cmake --build build/test -j "$(nproc)"
(
    cd build/test
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
)

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_TSAN=ON
cmake --build build/tsan -j "$(nproc)"
(
    cd build/tsan
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -L threads -j "$(nproc)" "$@"
)
