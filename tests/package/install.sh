#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a fresh prefix and clears the consumers' build tree,
# so that each consumer test starts from nothing but the install. Given
# --source, it first configures and builds that tree in BUILD_DIR with the
# options after it, as a user would, and holds the run-tests it built to its
# two lines.
#
#   install.sh CMAKE BUILD_DIR PREFIX CLEAN_DIR [--config CFG] [--source DIR OPTION...]
set -euo pipefail
cmake=$1 build=$2 prefix=$3 clean=$4
shift 4
config=()
if [[ ${1:-} == --config ]]; then
  config=(--config "$2")
  shift 2
fi
run() {
  local log
  log=$("$@" 2>&1) || { printf '%s failed:\n%s\n' "$*" "$log"; exit 1; }
}
rm -rf "$prefix" "$clean"
if [[ ${1:-} == --source ]]; then
  source=$2
  shift 2
  rm -rf "$build"
  run "$cmake" -S "$source" -B "$build" "$@"
  run "$cmake" --build "$build"
  output=$("$build/runner/run-tests"; echo .)
  echo "run-tests of $build:"
  printf '%s' "${output%.}"
  [[ ${output%.} =~ ^Tests\ complete:\ 12\ passed\ \(out\ of\ 12\)$'\n'Timing:\ Orvane=[0-9]+,\ Tamsel=[0-9]+$'\n'$ ]] ||
    { echo "FAIL: not the two lines of run-tests"; exit 1; }
fi
run "$cmake" --install "$build" --prefix "$prefix" "${config[@]}"
