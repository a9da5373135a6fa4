#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and runs it: twelve cases through both encoders.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$jobs" --target run-tests >/dev/null
exec build/release/runner/run-tests
