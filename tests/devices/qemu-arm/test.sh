#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The compact encoder on a Cortex-M in QEMU: builds the shared firmware for
# the core, runs it (semihosting output, -icount), compares every record
# field and grid byte with the host twin, and checks flash, stack and the
# instructions of the slowest symbol against their budgets.
#
#   test.sh ARM_GCC ARM_SIZE QEMU_ARM HOST_CXX ROOT CPU MACHINE
#
# Budgets: QR_DEV_FLASH_BUDGET, QR_DEV_STACK_BUDGET, QR_DEV_COUNT_BUDGET.
# Instructions: under -icount shift=0 QEMU's virtual clock advances exactly
# 1 ns per instruction, and SysTick counts that clock at the machine's
# processor clock (16 MHz on the microbit, 25 MHz on the mps2-an386): one
# count is 62.5 or 40 instructions, checked against loops of known length.
set -u
[ $# -eq 7 ] || { echo "usage: $0 arm-gcc arm-size qemu host-c++ root cpu machine" >&2; exit 2; }
gcc=$1 size=$2 qemu=$3 cxx=$4 root=$5 cpu=$6 machine=$7
version=3 text="" unit=instructions target=$cpu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/devices/common.sh"

case $machine in
microbit) num=125 den=2 ;;
mps2-an386) num=40 den=1 ;;
*) echo "unknown machine $machine" >&2; exit 2 ;;
esac

device_host "$cxx" "$root"
flags=(-mcpu="$cpu" -mthumb -Os -std=c99 -Wall -Wextra -Wpedantic -Werror -ffunction-sections -fdata-sections
       -DQRCODE_MIN_VERSION=$version -DQRCODE_MAX_VERSION=$version -I"$root/compact")
device_profile "$gcc" "${flags[@]}" -E
"$gcc" "${flags[@]}" -c "$root/compact/tamsel.c" -o "$work/tamsel.o" &&
    "$gcc" "${flags[@]}" -I"$root/tests/devices" -I"$work" -DPORT_COUNT_MASK=0xFFFFFFu $plant_flags \
        "$root/tests/devices/firmware.c" "$root/tests/devices/qemu-arm/port.c" "$work/tamsel.o" \
        -nostartfiles -T "$root/tests/devices/qemu-arm/link.ld" -Wl,--gc-sections --specs=nano.specs \
        -o "$work/firmware.elf" || { echo "FAIL: the firmware did not build"; exit 1; }

timeout 120 "$qemu" -M "$machine" -display none -monitor none -serial none -semihosting \
    -icount shift=0 -kernel "$work/firmware.elf" >"$work/device" 2>&1
device_compare "$work/device"
device_counts "$work/device" $num $den

# Flash: what a firmware that never draws links of the encoder.
"${gcc%gcc}ld" -r --gc-sections -u qrcode_initText_for_versions_${version}_to_$version \
    -u qrcode_initBytes_for_versions_${version}_to_$version -u qrcode_getModule \
    -u qrcode_getBufferSize "$work/tamsel.o" -o "$work/encoder.o"
read -r t d b < <("$size" "$work/encoder.o" | awk 'NR == 2 { print $1, $2, $3 }')
[[ $t =~ ^[1-9][0-9]*$ && $d =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]] || { echo "FAIL: no size read of the encoder"; exit 1; }
[ $((d + b)) -eq 0 ] || fail "the encoder has $((d + b)) bytes of writable static data"
echo "Figures ($("$gcc" --version | head -n 1)):"
device_compiler gcc "$("$gcc" -dumpfullversion)"
device_figure flash $((t + d)) "${QR_DEV_FLASH_BUDGET:-4900}"
device_figure stack "$max_stack" "${QR_DEV_STACK_BUDGET:-600}"
device_figure instructions "$slowest" "${QR_DEV_COUNT_BUDGET:-300000}"
device_largest "$(sed -n 's/^QR-DEV .* record=//p' "$work/device")" 2048 4096 16384
device_finish
