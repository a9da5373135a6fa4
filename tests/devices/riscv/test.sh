#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The compact encoder on a 32-bit RISC-V core in QEMU's virt machine: builds
# the shared firmware with Debian's cross GCC and picolibc, runs it, compares
# every record field and grid byte with the host twin, and checks flash,
# stack and the instructions of the slowest symbol (minstret, which under
# -icount counts every retired instruction; checked against loops of known
# length) against their budgets.
#
#   test.sh RISCV_GCC RISCV_SIZE QEMU_RISCV32 HOST_CXX ROOT ARCH ABI [VERSION TEXT RAM]
#
# With VERSION, TEXT and RAM: a build of that version alone with a TEXT-byte
# text buffer, which must fit a part with RAM bytes (grid buffer, record,
# text and the measured stack), while the next version's grid buffer would
# not. Budgets: QR_DEV_FLASH_BUDGET, QR_DEV_STACK_BUDGET, QR_DEV_COUNT_BUDGET.
set -u
[ $# -eq 7 ] || [ $# -eq 10 ] ||
    { echo "usage: $0 gcc size qemu host-c++ root arch abi [version text ram]" >&2; exit 2; }
gcc=$1 size=$2 qemu=$3 cxx=$4 root=$5 arch=$6 abi=$7
version=${8:-3} text=${9:-} ram=${10:-} unit=instructions target=$arch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/devices/common.sh"

# QEMU 7.2 runs RV32E as its rv32 core with E in place of I (and no H,
# which needs I).
cpu=rv32
[[ $arch == rv32e* ]] && cpu=rv32,e=true,i=false,h=false

device_host "$cxx" "$root"
flags=(-march="$arch" -mabi="$abi" -Os -std=c99 -Wall -Wextra -Wpedantic -Werror -ffunction-sections
       -fdata-sections --specs=picolibc.specs -DQRCODE_MIN_VERSION=$version -DQRCODE_MAX_VERSION=$version
       -I"$root/compact")
port=(-I"$root/tests/devices" -I"$work" -DPORT_COUNT_MASK=0xFFFFFFFFu $plant_flags)
device_profile "$gcc" "${flags[@]}" -E
# Only the port reads minstret, which takes the Zicsr extension.
"$gcc" "${flags[@]}" -c "$root/compact/tamsel.c" -o "$work/tamsel.o" &&
    "$gcc" "${flags[@]}" "${port[@]}" -march="${arch}_zicsr" -c "$root/tests/devices/riscv/port.c" \
        -o "$work/port.o" &&
    "$gcc" "${flags[@]}" "${port[@]}" "$root/tests/devices/firmware.c" "$work/port.o" "$work/tamsel.o" \
        -nostartfiles -T "$root/tests/devices/riscv/link.ld" -Wl,--gc-sections -Wl,--no-warn-rwx-segments \
        -o "$work/firmware.elf" || { echo "FAIL: the firmware did not build"; exit 1; }

# QEMU 7.2 runs an E core's code but does not trap x16 to x31, so the test
# reads the firmware's instructions for them.
if [[ $arch == rv32e* ]]; then
    high=$("${gcc%gcc}objdump" -d "$work/firmware.elf" | awk -F'\t' 'NF >= 4 { print $3, $4 }' |
        grep -E '(^|[ ,(])(a[67]|s[2-9]|s1[01]|t[3-6])([,) ]|$)')
    [ -z "$high" ] || { echo "FAIL: the rv32e firmware uses registers x16 to x31:"; head -n 5 <<<"$high"; exit 1; }
fi
timeout 120 "$qemu" -M virt -cpu "$cpu" -bios none -display none -monitor none -serial stdio \
    -icount shift=0 -kernel "$work/firmware.elf" >"$work/device" 2>&1 </dev/null
device_compare "$work/device"
device_counts "$work/device" 1 1

"${gcc%gcc}ld" -m elf32lriscv -r --gc-sections -u qrcode_initText_for_versions_${version}_to_$version \
    -u qrcode_initBytes_for_versions_${version}_to_$version -u qrcode_getModule \
    -u qrcode_getBufferSize "$work/tamsel.o" -o "$work/encoder.o"
read -r t d b < <("$size" "$work/encoder.o" | awk 'NR == 2 { print $1, $2, $3 }')
[[ $t =~ ^[1-9][0-9]*$ && $d =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]] || { echo "FAIL: no size read of the encoder"; exit 1; }
[ $((d + b)) -eq 0 ] || fail "the encoder has $((d + b)) bytes of writable static data"
echo "Figures ($("$gcc" --version | head -n 1)), version $version:"
device_compiler gcc "$("$gcc" -dumpfullversion)"
device_figure flash $((t + d)) "${QR_DEV_FLASH_BUDGET:-6000}"
device_figure stack "$max_stack" "${QR_DEV_STACK_BUDGET:-480}"
device_figure instructions "$slowest" "${QR_DEV_COUNT_BUDGET:-400000}"
record=$(sed -n 's/^QR-DEV .* record=//p' "$work/device")
if [ -n "$ram" ]; then
    device_ram "$record" "$ram"
else
    device_largest "$record" 2048 4096 16384
fi
device_finish
