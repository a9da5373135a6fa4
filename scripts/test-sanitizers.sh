#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the test suite under the sanitizers and valgrind:
#   1. the whole CTest suite in a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer, where any report fails its test;
#   2. run-tests under valgrind memcheck, which must report no error and no leak;
#   3. the multi-threaded compact encoder test under ThreadSanitizer.
#
# Build folders (override each): QR_ASAN_BUILD_DIR (build/asan),
# QR_VALGRIND_BUILD_DIR (build/valgrind), QR_TSAN_BUILD_DIR (build/tsan).
# QR_JOBS sets the parallel jobs (default: the processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
asan="${QR_ASAN_BUILD_DIR:-$root/build/asan}"
plain="${QR_VALGRIND_BUILD_DIR:-$root/build/valgrind}"
tsan="${QR_TSAN_BUILD_DIR:-$root/build/tsan}"

start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

# -- 1. AddressSanitizer and UndefinedBehaviorSanitizer ----------------------
step "ASan + UBSan build: $asan"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The Arduino and Cortex-M builds do not depend on the host's flags: the main
# suite runs them once.
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF -DQR_WITH_ANALYSIS=OFF \
      "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
cmake --build "$asan" -j "$jobs"
step "ASan + UBSan: the whole test suite"
ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs"

# -- 2. valgrind memcheck on the program itself ------------------------------
step "valgrind: run-tests from a plain build: $plain"
cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_BUILD_TESTS=OFF >/dev/null
cmake --build "$plain" --target run-tests -j "$jobs"
output="$(valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
                   --errors-for-leak-kinds=all "$plain/runner/run-tests")"
echo "$output"
run_tests_passed "$output" ||
    { echo "run-tests under valgrind did not print its two lines of twelve passed cases" >&2; exit 1; }

# -- 3. ThreadSanitizer on the reentrancy test --------------------------------
step "TSan build: $tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WITH_DECODER=OFF -DQR_WITH_ANALYSIS=OFF \
      "-DCMAKE_C_FLAGS=-fsanitize=thread" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" >/dev/null
cmake --build "$tsan" --target compact_threads_test -j "$jobs"
step "TSan: concurrent compact encodings"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    "$tsan/tests/compact/compact_threads_test"

step "sanitizers and valgrind: all clean"
