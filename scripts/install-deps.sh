#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, from Debian's packages, what the build and the tests need.
#   scripts/install-deps.sh          build tools only (enough for run-tests)
#   scripts/install-deps.sh --tests  everything the whole test run uses, and
#                                    jsQR from the npm registry into build/node
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(cmake make g++ pkg-config)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    libgtest-dev libbenchmark-dev         # unit tests
    libzbar-dev zbar-tools librsvg2-bin   # real decoder and SVG renderer as oracles
    clang libclang-rt-14-dev valgrind     # fuzzing, sanitizers, memcheck
    gcc-avr avr-libc simavr               # the 8-bit device build and its simulator
    arduino-builder arduino-core-avr      # the Arduino library's example, built for the Uno
    gcc-arm-none-eabi libnewlib-arm-none-eabi   # Cortex-M0 and M4 flash figures
    qemu-system-arm                       # the Cortex-M0 and M4 run in QEMU
    gcc-riscv64-unknown-elf picolibc-riscv64-unknown-elf qemu-system-misc   # RISC-V in QEMU
    sdcc sdcc-ucsim                       # the STM8 and 8051 builds and their simulators
    gcc-xtensa-lx106 picolibc-xtensa-lx106-elf   # ESP8266 flash figures
    g++-multilib                          # the 32-bit host build
    frama-c-base cppcheck clang-tidy python3   # EVA proof, MISRA report, static analysers
    python3-yaml                          # the ESP-IDF and Zephyr manifests' check
  )
  # node runs jsQR, the second decoder; Debian's only where the machine has none.
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ "${1:-}" == "--tests" && ! -f $root/build/node/node_modules/jsqr/package.json ]]; then
  echo "Installing: jsqr 1.4.0 (npm) into build/node"
  npm install --prefix "$root/build/node" --no-save --no-package-lock --no-audit --no-fund \
      --loglevel=error jsqr@1.4.0
fi
