#!/usr/bin/env bash
# Sanitizer stage of the test run (clang):
#  1. build-asan: the unit tests and the fuzz targets with AddressSanitizer + UndefinedBehaviorSanitizer;
#     runs the unit tests, then each fuzz target for FUZZ_SECONDS (default 60) from its seed corpus.
#  2. build-tsan: the unit tests with ThreadSanitizer; runs the tests whose code crosses threads: the
#     curve table, state save and restore, the MIDI curve upload handed from audio to timer, and the
#     scope painting from the history while the audio thread writes it, and the LV2 entry's table of
#     instances found from run while others are created and freed.
# Each configuration compiles the framework once more, so only the targets these runs need are built.
# Every run goes ahead even when an earlier one failed, so that one pass reports all findings; the
# script fails at the end if any did.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DVEXLO_BUILD_HOST_TESTS=OFF -DVEXLO_BUILD_BENCHMARKS=OFF)
failed=()

stamp() { echo "== $(date +%T) $*"; }

# Runs one step; a failure is recorded and returned, never fatal by itself.
step() {
    local name=$1
    shift
    stamp "$name"
    if ! "$@"; then
        failed+=("$name")
        stamp "FAILED: $name"
        return 1
    fi
}

# Test executables that the configuration defines (the allocation test exists only with its sources).
test_targets() {
    local build=$1
    # ctest runs every test it knows: the display cases (skipped without a display) and the standalone's.
    local targets=(vexlo_tests vexlo_display_tests VexloSidechain_Standalone)
    if cmake --build "$build" --target help | grep -q '^vexlo_alloc_tests:'; then
        targets+=(vexlo_alloc_tests)
    fi
    echo "${targets[@]}"
}

build_asan() {
    cmake -S . -B build-asan "${common[@]}" -DVEXLO_SANITIZE=address,undefined -DVEXLO_BUILD_FUZZERS=ON &&
    # shellcheck disable=SC2046
    cmake --build build-asan -j "$jobs" --target $(test_targets build-asan) "${fuzzers[@]}"
}

run_fuzzer() {
    local fuzzer=$1
    local name=${fuzzer#vexlo_fuzz_}
    local corpus=build-asan/fuzz-corpus/$name
    local artifacts=build-asan/fuzz-artifacts/$name/
    mkdir -p "$corpus" "$artifacts"
    local dict=()
    if [ -f "fuzz/$name.dict" ]; then
        dict=(-dict="fuzz/$name.dict")
    fi
    "build-asan/fuzz/$fuzzer" "$corpus" "fuzz/corpus/$name" "${dict[@]}" \
        -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
        -artifact_prefix="$artifacts" -print_final_stats=1
}

build_tsan() {
    cmake -S . -B build-tsan "${common[@]}" -DVEXLO_SANITIZE=thread -DVEXLO_BUILD_FUZZERS=OFF &&
    cmake --build build-tsan -j "$jobs" --target vexlo_tests
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

fuzzers=(vexlo_fuzz_state vexlo_fuzz_curve vexlo_fuzz_midi)
if step "ASan + UBSan build" build_asan; then
    step "ASan + UBSan unit tests" bash -c 'cd build-asan && ctest --output-on-failure -j "$1"' _ "$jobs" || true
    for fuzzer in "${fuzzers[@]}"; do
        step "fuzzing ${fuzzer#vexlo_fuzz_} for ${fuzz_seconds}s" run_fuzzer "$fuzzer" || true
    done
fi

if step "ThreadSanitizer build" build_tsan; then
    step "ThreadSanitizer curve-table, state, upload, scope and LV2 instance-table tests" \
        bash -c 'cd build-tsan && ctest --output-on-failure -j "$1" -R "CurveTable|State|Upload|ScopeAcrossThreads|Lv2InstanceTable"' _ "$jobs" || true
fi

if [ ${#failed[@]} -gt 0 ]; then
    stamp "sanitizer stage FAILED in: ${failed[*]}"
    exit 1
fi
stamp "sanitizer stage passed"
