#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang 14 and libFuzzer, everything
# under AddressSanitizer and UndefinedBehaviorSanitizer, in build/fuzz, and runs
# each target for the given number of seconds (default 60), one after another,
# stopping at the first crash, sanitizer report, failed check or input slower
# than one second. The input that did it is saved under build/fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [seconds] [target...]
#
# FUZZ_JOBS=N runs up to N targets side by side (default 1); they run at the
# lowest priority. FUZZ_RUNS=N stops a target after N inputs instead, when that
# comes first. On a machine too busy for the lowest priority to get the CPU
# within a second now and then, FUZZ_RECHECK_TIMEOUTS=1 keeps a target going
# past an input that overran its second (libFuzzer's fork mode), and afterwards
# runs each such input again on its own: the target fails only when the input
# itself takes a second or more; a crash or a failed check still ends it. Every input that makes a target's coverage grow is kept in
# build/fuzz/corpus/<target>/; a faulty input, once mended, belongs in
# tests/fuzz/regressions/<target>/, from where the test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true

bash scripts/install-deps.sh clang-14 libclang-rt-14-dev llvm-14

export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}"
export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-$(command -v ccache || true)}"

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

list=build/fuzz/tests/fuzz/fuzz-targets.txt
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cut -d' ' -f1 "$list")
fi

export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer-14}"

run_target() {
    local target="$1"
    local line
    line="$(grep "^$target " "$list")" || { echo "no fuzz target $target" >&2; return 2; }
    read -r -a fields <<< "$line"

    local corpus="build/fuzz/corpus/$target"
    local artifacts="build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"

    # The seeds, the fixtures it names and the regression inputs start the corpus.
    local source
    for source in "${fields[@]:1}"; do
        if [ -d "$source" ]; then
            find "$source" -maxdepth 1 -type f ! -name '.*' -exec cp -n -t "$corpus" {} +
        elif [ -f "$source" ]; then
            cp -n "$source" "$corpus/"
        fi
    done

    echo "== $target: $seconds s"
    local status=0
    local mode=()
    if [ -n "${FUZZ_RECHECK_TIMEOUTS:-}" ]; then
        mode=(-fork=1 -ignore_timeouts=1 -ignore_crashes=0 -ignore_ooms=0)
    fi
    # A display that cannot be reached: the targets draw nothing, and without
    # one the framework would take the default display, whose going away
    # meanwhile would end the run.
    DISPLAY=unix:65535 nice -n 19 "build/fuzz/tests/fuzz/$target" \
        -max_total_time="$seconds" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} \
        -timeout=1 -rss_limit_mb=4096 -print_final_stats=1 -close_fd_mask=3 \
        -artifact_prefix="$artifacts/" "${mode[@]}" "$corpus" \
        > "build/fuzz/$target.log" 2>&1 || status=$?

    if [ -n "${FUZZ_RECHECK_TIMEOUTS:-}" ]; then
        local input took
        for input in "$artifacts"/timeout-*; do
            [ -f "$input" ] || continue
            took="$(DISPLAY=unix:65535 "build/fuzz/tests/fuzz/$target" -runs=1 "$input" 2>&1 \
                    | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p')"
            echo "$target: $(basename "$input") overran under load; alone it takes ${took:-?} ms" \
                | tee -a "build/fuzz/$target.timeouts"
            if [ -z "$took" ] || [ "$took" -ge 1000 ]; then status=1; fi
        done
    fi
    tail -n 20 "build/fuzz/$target.log"
    if [ $status -ne 0 ]; then
        echo "== $target FAILED (see build/fuzz/$target.log; input in $artifacts/)" >&2
    fi
    return $status
}

jobs_max="${FUZZ_JOBS:-1}"
failed=0
for target in "${targets[@]}"; do
    if [ "$jobs_max" -le 1 ]; then
        run_target "$target" || { failed=1; break; }
    else
        while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
            wait -n || failed=1
        done
        [ $failed -eq 0 ] || break
        run_target "$target" &
    fi
done

while [ "$(jobs -rp | wc -l)" -gt 0 ]; do
    wait -n || failed=1
done

exit $failed
