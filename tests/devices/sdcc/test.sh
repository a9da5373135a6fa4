#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The compact encoder built with SDCC and run in ucsim: the shared firmware
# for the STM8 (sstm8) or the 8051 (s51), every record field and grid byte
# compared with the host twin, and flash, RAM, stack and the cycles of the
# slowest symbol (the STM8's CPU cycles, the 8051's machine cycles of 12
# clocks) checked against their budgets.
#
#   test.sh SDCC SIMULATOR HOST_CXX ROOT stm8|mcs51 [VERSION RAM]
#
# With VERSION and RAM: a build of that version alone with a 100-byte text
# buffer, which must fit a part with RAM bytes. Budgets: QR_DEV_FLASH_BUDGET,
# QR_DEV_STACK_BUDGET, QR_DEV_COUNT_BUDGET (cycles).
set -u
[ $# -eq 5 ] || [ $# -eq 7 ] || { echo "usage: $0 sdcc simulator host-c++ root stm8|mcs51 [version ram]" >&2; exit 2; }
sdcc=$1 sim=$2 cxx=$3 root=$4 family=$5
version=${6:-3} ram=${7:-} text="" unit=cycles target=$family
[ -n "$ram" ] && text=100
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/devices/common.sh"

flags=(--std-c99 -DQRCODE_MIN_VERSION=$version -DQRCODE_MAX_VERSION=$version -I"$root/compact")
case $family in
stm8)
    # sstm8's STM8S208. The counter runs at the CPU clock over 2^shift.
    flags=(-mstm8 "${flags[@]}") shift=8 mask=0xFFFFu port=(-DPORT_TIMER_SHIFT=8) link=() helpers=()
    [ "$version" -gt 9 ] && shift=10 port=(-DPORT_TIMER_SHIFT=10)
    run=(-I "if=rom[0x7fff],out=$work/device")
    ;;
mcs51)
    # The one memory model that holds the encoder: --stack-auto keeps it
    # reentrant, --xstack puts its locals on a stack in external RAM (the
    # internal one overflows; the large model's static locals do not link).
    # Debian's SDCC has no run-time library of that calling convention: the
    # firmware links its own helpers (xstack.c) before the library's, whose
    # remaining pieces take no arguments on the stack.
    # No profile is set: SDCC takes the 8-bit one (checked below), whose
    # frames fit where the other profiles' exceed 256 bytes.
    flags=(-mmcs51 --model-large --stack-auto --xstack "${flags[@]}") shift=0 mask=0xFFFFFFFFu
    port=(-DPORT_OWN_PAINT)
    lib=$(dirname "$(command -v "$sdcc")")/../share/sdcc/lib/large-stack-auto
    link=(--nostdlib "-L$lib") helpers=("$work/xstack.rel" -llibsdcc -lmcs51)
    run=(-t C52 -I "if=xram[0xffff],out=$work/device")
    ;;
*) echo "unknown family $family" >&2; exit 2 ;;
esac

device_profile "$sdcc" "${flags[@]}" -E
[ "$profile" = 8-bit ] || fail "SDCC's automatic choice took the $profile profile, not the 8-bit one"
# SDCC warns of code it proved unreachable (the other versions' branches of
# a one-version build) and of its own flow changes; any other warning fails.
"$sdcc" "${flags[@]}" --opt-code-size -c "$root/compact/tamsel.c" -o "$work/tamsel.rel" \
    2>"$work/warnings" || { cat "$work/warnings"; echo "FAIL: tamsel.c did not build"; exit 1; }
if grep -v -E 'warning (126|110):' "$work/warnings" | grep -q .; then
    grep -v -E 'warning (126|110):' "$work/warnings"
    fail "SDCC warned of more than unreachable code in tamsel.c"
fi

device_host "$cxx" "$root"
if [ "$family" = mcs51 ]; then
    "$sdcc" "${flags[@]}" -c "$root/tests/devices/sdcc/xstack.c" -o "$work/xstack.rel" ||
        { echo "FAIL: xstack.c did not build"; exit 1; }
fi
"$sdcc" "${flags[@]}" "${port[@]}" -I"$root/tests/devices" -I"$work" -DPORT_COUNT_MASK=$mask $plant_flags \
    -c "$root/tests/devices/firmware.c" -o "$work/firmware.rel" 2>"$work/link" &&
    "$sdcc" "${flags[@]}" "${port[@]}" -I"$root/tests/devices" -c "$root/tests/devices/sdcc/port.c" \
        -o "$work/port.rel" 2>>"$work/link" || { cat "$work/link"; echo "FAIL: the firmware did not build"; exit 1; }
# The linker warns, and fails its exit status, where the helpers' options
# differ from the firmware's (--xstack): that alone is allowed.
"$sdcc" "${flags[@]}" --out-fmt-ihx "${link[@]}" "$work/firmware.rel" "$work/port.rel" "$work/tamsel.rel" \
    "${helpers[@]}" -o "$work/firmware.ihx" >>"$work/link" 2>&1
if [ ! -s "$work/firmware.ihx" ] ||
    grep -v -E 'Conflicting sdcc options|"-mmcs51 --model-large|^ *$' "$work/link" | grep .; then
    echo "FAIL: the firmware did not link"
    exit 1
fi

# ucsim quits at the firmware's stop (-G) but also when its console meets
# the end of its input: the console reads a pipe that stays open meanwhile.
exec 3< <(exec sleep 600)
keep=$!
timeout 500 "$sim" "${run[@]}" -G -b "$work/firmware.ihx" <&3 >"$work/console" 2>&1
exec 3<&-
kill "$keep" 2>/dev/null
device_compare "$work/device"
if [ "$family" = stm8 ]; then
    # 16 bits of the counter must span every call with room to spare.
    top=$(sed -n 's/^T .* count=\([0-9]*\).*/\1/p' "$work/device" | sort -n | tail -n 1)
    [ "${top:-0}" -lt 61440 ] || { echo "FAIL: the counter came near its wrap ($top): raise its shift"; exit 1; }
fi
device_counts "$work/device" $((1 << shift)) 1 linear

# Flash: SDCC links every function of the object, the drawing ones too.
area() { local hex; hex=$(awk -v a="$1" '$1 == "A" && $2 == a { print $4 }' "$work/tamsel.rel"); echo $((16#${hex:-0})); }
if [ "$family" = stm8 ]; then
    code=$(($(area CODE) + $(area CONST))) data=$(($(area DATA) + $(area INITIALIZED)))
else
    code=$(($(area CSEG) + $(area CONST)))
    data=$(($(area DSEG) + $(area XSEG) + $(area ISEG) + $(area BSEG) + $(area OSEG) + $(area PSEG)))
fi
[ "$code" -gt 0 ] || { echo "FAIL: no code size read of tamsel.rel"; exit 1; }
[ "$data" -eq 0 ] || fail "the encoder has $data bytes of static data"
echo "Figures ($("$sdcc" --version | head -n 1 | sed 's/ (.*//; s/^SDCC : [^ ]* /SDCC /')), version $version:"
device_compiler sdcc "$("$sdcc" --version | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\) .*/\1/p')"
device_figure flash "$code" "${QR_DEV_FLASH_BUDGET:-99999}"
device_figure stack "$max_stack" "${QR_DEV_STACK_BUDGET:-999}"
device_figure cycles "$slowest" "${QR_DEV_COUNT_BUDGET:-99999999}"
record=$(sed -n 's/^QR-DEV .* record=//p' "$work/device")
if [ -n "$ram" ]; then
    device_ram "$record" "$ram"
elif [ "$family" = stm8 ]; then
    device_largest "$record" 1024 2048 6144
else
    device_largest "$record" 1024 2048 8192
fi
device_finish
