#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need, then runs every test: the main build's CTest
# suite (unit tests, decoder and renderer oracles, packaging, examples, the
# simulated devices), run-tests, the sanitizer and valgrind runs, the 32-bit
# host build and bounded fuzzing. Any failure fails the run.
# QR_JOBS sets the parallel jobs of every step (default: the processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$root"
scripts/install-deps.sh --tests

start=$SECONDS
step() { echo; echo "=== $* ($((SECONDS - start)) s)"; }

step "Main build and test suite (QR_JOBS=$jobs)"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WITH_AVR=ON \
      -DQR_WITH_ARDUINO=ON -DQR_WITH_CORTEX_M=ON -DQR_WITH_QEMU_ARM=ON -DQR_WITH_RISCV=ON \
      -DQR_WITH_SDCC=ON -DQR_WITH_XTENSA=ON -DQR_REQUIRE_JSQR=ON
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

step "run-tests"
output=$(build/test/runner/run-tests)
echo "$output"
if ! run_tests_passed "$output"; then
    echo "test-all.sh: run-tests did not print its two lines of twelve passed cases" >&2
    exit 1
fi

for script in test-sanitizers.sh test-m32.sh fuzz.sh; do
    if [[ ! -x scripts/$script ]]; then
        echo "test-all.sh: scripts/$script is missing or not executable" >&2
        exit 1
    fi
    step "scripts/$script"
    "scripts/$script"
done

step "All tests passed"
