#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and runs it: twelve cases through both encoders.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target run-tests >/dev/null
exec build/release/runner/run-tests
