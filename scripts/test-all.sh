#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need, then runs every test: the main build's CTest
# suite (unit tests, decoder and renderer oracles, the simulated 8-bit device),
# the sanitizer and valgrind runs, the 32-bit host build and bounded fuzzing.
# Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

jobs=$(nproc)
start=$SECONDS
step() { echo; echo "=== $* ($((SECONDS - start)) s)"; }

step "Main build and test suite"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WITH_AVR=ON \
      -DQR_WITH_ARDUINO=ON -DQR_WITH_CORTEX_M=ON
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
build/test/runner/run-tests

for script in test-sanitizers.sh test-m32.sh fuzz.sh; do
  if [[ -x scripts/$script ]]; then
    step "scripts/$script"
    "scripts/$script"
  fi
done

step "All tests passed"
