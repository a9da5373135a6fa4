#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Flash of the compact encoder on the ESP8266 (Xtensa lx106, Debian's gcc
# with picolibc's headers): the object a firmware that never draws links,
# which must hold no writable static data and stay within its budget.
# No simulator of the core is packaged, so nothing runs here.
#
#   test.sh XTENSA_GCC XTENSA_SIZE ROOT        (budget: QR_DEV_FLASH_BUDGET)
set -u
[ $# -eq 3 ] || { echo "usage: $0 xtensa-gcc xtensa-size root" >&2; exit 2; }
gcc=$1 size=$2 root=$3
version=3 target=esp8266
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/devices/common.sh"

# The ESP8266 SDK's flags: calls through literals, which reach any address.
flags=(-Os -std=c99 -mlongcalls -Wall -Wextra -Wpedantic -Werror -ffunction-sections -fdata-sections
       -DQRCODE_MIN_VERSION=$version -DQRCODE_MAX_VERSION=$version -I"$root/compact")
device_profile "$gcc" "${flags[@]}" -E
"$gcc" "${flags[@]}" -c "$root/compact/tamsel.c" -o "$work/tamsel.o" || { echo "FAIL: did not build"; exit 1; }
"${gcc%gcc}ld" -r --gc-sections -u qrcode_initText_for_versions_${version}_to_$version \
    -u qrcode_initBytes_for_versions_${version}_to_$version -u qrcode_getModule \
    -u qrcode_getBufferSize "$work/tamsel.o" -o "$work/encoder.o"
read -r t d b < <("$size" "$work/encoder.o" | awk 'NR == 2 { print $1, $2, $3 }')
[[ $t =~ ^[1-9][0-9]*$ && $d =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]] || { echo "FAIL: no size read of the encoder"; exit 1; }
[ $((d + b)) -eq 0 ] || fail "the encoder has $((d + b)) bytes of writable static data"
echo "Figures ($("$gcc" --version | head -n 1)):"
device_compiler gcc "$("$gcc" -dumpfullversion)"
device_figure flash $((t + d)) "${QR_DEV_FLASH_BUDGET:-6730}"
device_finish
