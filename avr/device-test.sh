#!/bin/bash
# Runs the harness firmware on a simulated ATmega328P, compares every record
# and grid byte with the host build of the compact encoder, prints the
# device's flash, stack and cycle figures and fails on any budget overrun.
#
#   device-test.sh SIMAVR FIRMWARE_ELF HOST_PROGRAM AVR_SIZE ENCODER_OBJECT
set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 simavr firmware.elf host-program avr-size qrcode.o" >&2
    exit 2
fi
simavr=$1 elf=$2 host=$3 avr_size=$4 object=$5

STACK_BUDGET=450
FLASH_BUDGET=6144
CYCLE_BUDGET=4800000
CLOCK_HZ=16000000
# Timer1 read-out check: a 1,000,000-cycle delay must read back as that,
# give or take the overflow interrupts' own cycles.
CAL_TOLERANCE=1000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# simavr prints what the firmware sends on the UART line by line, coloured,
# with the newline shown as '.'.
timeout 120 "$simavr" -m atmega328p -f "$CLOCK_HZ" "$elf" >"$work/raw" 2>&1
status=$?
sed -e 's/\x1b\[[0-9;]*m//g' -e 's/\.$//' "$work/raw" |
    grep -E '^(QR-AVR|CAL|C|G|T|END)( |$)' >"$work/device"
if [ $status -ne 0 ] || ! grep -qx END "$work/device"; then
    echo "FAIL: the simulated device did not finish (simavr exit status $status); its output:"
    tail -n 20 "$work/raw"
    exit 1
fi

if ! "$host" >"$work/host"; then
    echo "FAIL: the host program failed"
    exit 1
fi

# Same record fields and same grid bytes, case by case.
cases=$(grep -c '^N ' "$work/host")
device_cases=$(sed -n 's/^QR-AVR cases=//p' "$work/device")
[ "$device_cases" = "$cases" ] || fail "the device ran $device_cases cases, the host $cases"
for ((i = 0; i < cases; ++i)); do
    name=$(sed -n "s/^N $i //p" "$work/host")
    for tag in C G; do
        want=$(grep "^$tag $i " "$work/host")
        got=$(grep "^$tag $i " "$work/device")
        [ "$want" = "$got" ] && continue
        if [ -z "$got" ]; then
            fail "case $i ($name): the device sent no $tag line"
        elif [ "$tag" = C ]; then
            fail "case $i ($name): record differs: device \"${got#C $i }\", host \"${want#C $i }\""
        else
            w=${want#G $i } g=${got#G $i }
            diffs=""
            for ((b = 0; b < ${#w}; b += 2)); do
                [ "${w:b:2}" = "${g:b:2}" ] || diffs+=" $((b / 2)):${g:b:2}/${w:b:2}"
            done
            fail "case $i ($name): grid bytes differ (byte:device/host):$diffs"
        fi
    done
done

# Flash and static RAM of the encoder's object. On the AVR the read-only
# tables live in flash and are copied to RAM at start-up as part of .data.
read -r text data bss < <("$avr_size" "$object" | awk 'NR == 2 { print $1, $2, $3 }')
rodata=$("$avr_size" -A "$object" | awk '$1 ~ /^\.rodata/ { s += $2 } END { print s + 0 }')
flash=$((text + data))
echo "Compact encoder object (avr-size $(basename "$object")): text $text, data $data, bss $bss"
echo "  flash (text + data): $flash bytes (budget $FLASH_BUDGET)"
echo "  static RAM: .data + .bss = $((data + bss)) bytes; constant tables copied to RAM (.rodata): $rodata bytes"
[ "$flash" -le "$FLASH_BUDGET" ] || fail "flash $flash bytes exceeds $FLASH_BUDGET"
[ $((data + bss)) -eq 0 ] || fail "the compact encoder has $((data + bss)) bytes of writable static data"

read -r overhead delay measured < <(awk '$1 == "CAL" {
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    print v["overhead"], v["delay"], v["measured"] }' "$work/device")
echo "Timer1 check: a $delay-cycle delay measured $measured cycles (read-out overhead $overhead subtracted)"
if [ -z "$measured" ]; then
    fail "the device sent no Timer1 check"
elif [ "$measured" -lt "$delay" ] || [ "$measured" -gt $((delay + CAL_TOLERANCE)) ]; then
    fail "Timer1 does not count CPU cycles: $delay expected, $measured measured"
fi

# Per-case figures.
printf '%-4s %-36s %10s %10s %7s\n' case text cycles "ms@16MHz" stack
max_cycles=0 max_stack=0
for ((i = 0; i < cases; ++i)); do
    name=$(sed -n "s/^N $i //p" "$work/host")
    line=$(grep "^T $i " "$work/device")
    cycles=$(sed -n 's/.* cycles=\([0-9]*\).*/\1/p' <<<"$line")
    stack=$(sed -n 's/.* stack=\([0-9]*\).*/\1/p' <<<"$line")
    if [ -z "$cycles" ] || [ -z "$stack" ]; then
        fail "case $i ($name): no measurement from the device"
        continue
    fi
    ms=$(awk -v c="$cycles" -v f="$CLOCK_HZ" 'BEGIN { printf "%.3f", c * 1000 / f }')
    printf '%-4s %-36s %10s %10s %7s\n' "$i" "$name" "$cycles" "$ms" "$stack"
    [ "$cycles" -gt "$max_cycles" ] && max_cycles=$cycles
    [ "$stack" -gt "$max_stack" ] && max_stack=$stack
    [ "$cycles" -le "$CYCLE_BUDGET" ] || fail "case $i ($name): $cycles cycles exceeds $CYCLE_BUDGET"
    # 65535 means the call overwrote the whole painted area.
    [ "$stack" -le "$STACK_BUDGET" ] || fail "case $i ($name): stack $stack bytes exceeds $STACK_BUDGET"
done
echo "Peak stack of one qrcode_initText call: $max_stack bytes (budget $STACK_BUDGET)"
echo "Slowest symbol: $max_cycles cycles, $(awk -v c="$max_cycles" -v f="$CLOCK_HZ" \
    'BEGIN { printf "%.3f", c * 1000 / f }') ms at 16 MHz (budget $CYCLE_BUDGET cycles)"

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "All $cases cases: device and host symbols identical"
