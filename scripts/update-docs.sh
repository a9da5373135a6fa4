#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the figures that README.md and docs/ state (the blocks between
# "<!-- figures NAME -->" and "<!-- end figures -->") from the measurements:
# the device, flash and stack tests' output, the flash of each version range,
# the library's capacities. tests/docs/figures fails when the committed docs
# differ from what this writes.
#
#   scripts/update-docs.sh [BUILD_DIR]   (default build/test, the tree of scripts/test-all.sh)
#
# The build tree is configured with the device tests if it is not yet, and
# built first, so the figures are those of the code as it stands.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$root"
build=${1:-build/test}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WITH_AVR=ON -DQR_WITH_ARDUINO=ON \
          -DQR_WITH_CORTEX_M=ON >/dev/null
fi
cmake --build "$build" -j"$jobs" >/dev/null
python3 scripts/docs-figures.py --write "$build"
