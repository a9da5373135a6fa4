#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything with g++ -m32 (Debian g++-multilib) and runs the test
# suite and run-tests, so that faults which only show where long and pointers
# are 32 bits wide cannot hide. Fails on any build error or test failure.
#
#   scripts/test-m32.sh [build-dir]     (default: build/m32 in the source tree)
#
# GoogleTest is built from Debian's source tree (/usr/src/googletest, package
# googletest) because libgtest-dev ships 64-bit libraries only; the zbar tests
# are left out (QR_WITH_DECODER=OFF) because zbar has no 32-bit build
# installed, the device builds (QR_WITH_AVR, QR_WITH_ARDUINO, QR_WITH_CORTEX_M
# off) do not depend on the host's word size, and the benchmarks
# (QR_WITH_BENCHMARKS=OFF) need libbenchmark, which Debian ships 64-bit only.
# The library is configured for versions 1 to 10, so that the suite also runs
# in a build whose range is not the default one (the tests of the default
# build take a version-3 build of their own).
# QR_JOBS sets the parallel jobs (default: the processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${1:-$root/build/m32}

cmake -S "$root" -B "$build_dir" \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DQRCODE_MIN_VERSION=1 -DQRCODE_MAX_VERSION=10 \
    -DQR_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DQR_WITH_DECODER=OFF -DQR_WITH_AVR=OFF -DQR_WITH_ARDUINO=OFF -DQR_WITH_CORTEX_M=OFF \
    -DQR_WITH_BENCHMARKS=OFF -DQR_WITH_ANALYSIS=OFF
cmake --build "$build_dir" -j "$jobs"

# The point of the build is lost if anything came out 64-bit.
# ELF header: magic 7f 45 4c 46, class at byte 4 (1 = 32-bit), machine at
# bytes 18-19 (3 = Intel 80386, little-endian).
checked=0
while IFS= read -r -d '' f; do
    header=$(od -An -tx1 -N20 "$f" | tr -d ' \n')
    [ "${header:0:8}" = 7f454c46 ] || continue
    if [ "${header:8:2}" != 01 ] || [ "${header:36:4}" != 0300 ]; then
        echo "test-m32: not a 32-bit x86 binary: $f" >&2
        exit 1
    fi
    checked=$((checked + 1))
done < <(find "$build_dir" -path "$build_dir/CMakeFiles" -prune -o -type f -perm -u+x -print0)
if [ "$checked" -eq 0 ]; then
    echo "test-m32: no executables were built" >&2
    exit 1
fi
echo "test-m32: $checked executables, all ELF 32-bit"

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

output=$("$build_dir/runner/run-tests")
echo "$output"
if ! run_tests_passed "$output"; then
    echo "test-m32: run-tests did not print its two lines of twelve passed cases" >&2
    exit 1
fi
