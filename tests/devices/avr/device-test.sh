#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the harness firmware on a simulated ATmega328P, compares every record
# and grid byte with the host build of the compact encoder, prints the
# device's flash, RAM, stack and cycle figures and fails on any budget overrun.
#
#   device-test.sh SIMAVR FIRMWARE_ELF HOST_PROGRAM AVR_SIZE ENCODER_OBJECT COMPACT_DIR
#
# The budgets are those of the default build unless the environment sets
# them (QR_AVR_STACK_BUDGET, QR_AVR_FLASH_BUDGET, QR_AVR_CYCLE_BUDGET, bytes,
# bytes and cycles; QR_AVR_MIN_FREE_RAM, the RAM that must stay untouched
# below the deepest stack byte of every call).
set -u

if [ $# -ne 6 ]; then
    echo "usage: $0 simavr firmware.elf host-program avr-size tamsel.o compact-dir" >&2
    exit 2
fi
simavr=$1 elf=$2 host=$3 avr_size=$4 object=$5 compact_dir=$6

# Default build (version 3): at most 320 bytes of stack, 7,168 bytes of
# flash and 500,000 cycles (31 ms at 16 MHz) per symbol, the speed target
# the slowest symbol reached.
STACK_BUDGET=${QR_AVR_STACK_BUDGET:-320}
FLASH_BUDGET=${QR_AVR_FLASH_BUDGET:-7168}
CYCLE_BUDGET=${QR_AVR_CYCLE_BUDGET:-500000}
MIN_FREE_RAM=${QR_AVR_MIN_FREE_RAM:-64}
CLOCK_HZ=16000000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# The bytes where two hex strings differ, as " index:device/host".
byteDiffs() {
    local device=$1 host=$2 b diffs=""
    for ((b = 0; b < ${#host}; b += 2)); do
        [ "${host:b:2}" = "${device:b:2}" ] || diffs+=" $((b / 2)):${device:b:2}/${host:b:2}"
    done
    printf '%s' "$diffs"
}
fail() {
    echo "FAIL: $*"
    failed=1
}

# The device runs the same source as every other build: nothing in it may
# depend on the target but the one block that puts the constant tables in
# program memory (the AVR copies plain const data to RAM), which tamsel.c
# opens with `#if defined(__AVR__)` and closes with the next `#endif`.
if awk '/^#if defined\(__AVR__\)$/ { skip = 1; next } skip && /^#endif/ { skip = 0; next }
        !skip { print FILENAME ":" FNR ": " $0 }' "$compact_dir/tamsel.c" "$compact_dir/tamsel.h" |
    grep -E '__AVR|<avr/|PROGMEM|pgm_read'; then
    fail "the compact encoder's source has device-specific code (above)"
fi

# simavr prints what the firmware sends on the UART line by line, coloured,
# with the newline shown as '.'.
timeout 120 "$simavr" -m atmega328p -f "$CLOCK_HZ" "$elf" >"$work/raw" 2>&1
status=$?
sed -e 's/\x1b\[[0-9;]*m//g' -e 's/\.$//' "$work/raw" |
    grep -E '^(QR-AVR|CAL|C|G|T|S|D|TD|F|R|TR|SD|L|END)( |$)' >"$work/device"
if [ $status -ne 0 ] || ! grep -qx END "$work/device"; then
    echo "FAIL: the simulated device did not finish (simavr exit status $status); its output:"
    tail -n 20 "$work/raw"
    exit 1
fi

if ! "$host" >"$work/host" 2>"$work/host-errors"; then
    echo "FAIL: the host program failed:"
    cat "$work/host-errors"
    exit 1
fi

# Same record fields and same grid bytes, case by case.
cases=$(grep -c '^N ' "$work/host")
device_cases=$(sed -n 's/^QR-AVR cases=//p' "$work/device")
[ "$device_cases" = "$cases" ] || fail "the device ran $device_cases cases, the host $cases"
for ((i = 0; i < cases; ++i)); do
    name=$(sed -n "s/^N $i //p" "$work/host")
    for tag in C G; do
        # A grid comes in several G lines; compare their bytes as one.
        want=$(grep "^$tag $i " "$work/host")
        got=$(grep "^$tag $i " "$work/device")
        if [ "$tag" = G ]; then
            want=$(sed "s/^G $i //" <<<"$want" | tr -d '\n')
            got=$(sed "s/^G $i //" <<<"$got" | tr -d '\n')
            [ -n "$got" ] && want="G $i $want" got="G $i $got"
        fi
        [ "$want" = "$got" ] && continue
        if [ -z "$got" ]; then
            fail "case $i ($name): the device sent no $tag line"
        elif [ "$tag" = C ]; then
            fail "case $i ($name): record differs: device \"${got#C $i }\", host \"${want#C $i }\""
        else
            fail "case $i ($name): grid bytes differ (byte:device/host):$(byteDiffs "${got#G $i }" "${want#G $i }")"
        fi
    done
done

# The drawings (version 3): the scale that fits, each result, the page
# framebuffer byte for byte, the rows of pixels and the checks at the size
# limits (which the host holds to their wants), as the host draws them.
if grep -q '^S ' "$work/host"; then
    for tag in S D R L; do
        want=$(grep "^$tag " "$work/host") got=$(grep "^$tag " "$work/device")
        [ "$want" = "$got" ] || fail "drawing: the device's $tag lines differ from the host's:" \
            "device \"$got\", host \"$want\""
    done
    want=$(sed -n 's/^F //p' "$work/host" | tr -d '\n') got=$(sed -n 's/^F //p' "$work/device" | tr -d '\n')
    if [ -z "$got" ] || [ "$want" != "$got" ]; then
        diffs=$(byteDiffs "$got" "$want")
        fail "drawing: the page framebuffer differs (byte:device/host):${diffs:0:400}"
    else
        echo "Drawing: the 128 x 64 page framebuffer ($((${#got} / 2)) bytes) and $(grep -c '^R ' \
            "$work/device") rows of pixels are the host's, byte for byte"
    fi
fi

# Flash and static RAM of the encoder's object. On the AVR the read-only
# tables live in flash and are copied to RAM at start-up as part of .data.
read -r text data bss < <("$avr_size" "$object" | awk 'NR == 2 { print $1, $2, $3 }')
[[ $text =~ ^[0-9]+$ && $data =~ ^[0-9]+$ && $bss =~ ^[0-9]+$ ]] ||
    { echo "FAIL: $avr_size could not read $object"; exit 1; }
rodata=$("$avr_size" -A "$object" | awk '$1 ~ /^\.rodata/ { s += $2 } END { print s + 0 }')
flash=$((text + data))
echo "Compact encoder object (avr-size $(basename "$object")): text $text, data $data, bss $bss"
echo "  flash (text + data): $flash bytes (budget $FLASH_BUDGET)"
echo "  static RAM: .data + .bss = $((data + bss)) bytes; constant tables copied to RAM (.rodata): $rodata bytes"
[ "$flash" -le "$FLASH_BUDGET" ] || fail "flash $flash bytes exceeds $FLASH_BUDGET"
[ $((data + bss)) -eq 0 ] || fail "the compact encoder has $((data + bss)) bytes of writable static data"

# The whole device's RAM: the harness's static data (the caller's record, grid
# buffer and text, the encoder's tables) and the stack, measured by painting.
read -r elf_data elf_bss < <("$avr_size" "$elf" | awk 'NR == 2 { print $2, $3 }')
[[ $elf_data =~ ^[0-9]+$ && $elf_bss =~ ^[0-9]+$ ]] || { echo "FAIL: $avr_size could not read $elf"; exit 1; }
echo "Firmware RAM (avr-size $(basename "$elf")): .data $elf_data + .bss $elf_bss bytes of 2048"

# Timer1 counts every CPU cycle, the overflow interrupts' own included.
# Timing no work gives the fixed cost of the measuring frame; two delays of
# known length then give the cycles of one interrupt, and both must come out
# exactly: a timer that missed or double-counted an overflow, or ran at any
# other rate, cannot pass.
field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$2"; }
cal=$(grep '^CAL ' "$work/device")
base=$(sed -n 1p <<<"$cal") cal1=$(sed -n 2p <<<"$cal") cal2=$(sed -n 3p <<<"$cal")
frame=$(field timer "$base") n0=$(field interrupts "$base")
d1=$(field delay "$cal1") t1=$(field timer "$cal1") n1=$(field interrupts "$cal1")
d2=$(field delay "$cal2") t2=$(field timer "$cal2") n2=$(field interrupts "$cal2")
timer_ok=0
if [ -n "$frame" ] && [ "$n0" = 0 ] && [ -n "$t1" ] && [ -n "$t2" ] && [ -n "$n2" ] &&
    [ "$n2" -gt "$n1" ] && [ $(((t2 - t1 - (d2 - d1)) % (n2 - n1))) -eq 0 ]; then
    per_interrupt=$(((t2 - t1 - (d2 - d1)) / (n2 - n1)))
    [ $((t1 - frame - n1 * per_interrupt)) -eq "$d1" ] &&
        [ $((t2 - frame - n2 * per_interrupt)) -eq "$d2" ] && timer_ok=1
fi
if [ $timer_ok -ne 1 ]; then
    echo "FAIL: Timer1 does not count CPU cycles exactly:"
    echo "$cal"
    exit 1
fi
echo "Timer1 check: delays of $d1 and $d2 cycles measured exactly, after the" \
    "$frame-cycle measuring frame and $per_interrupt cycles per overflow interrupt" \
    "($n1 and $n2 interrupts); both are taken off every figure below."

# Per-case figures.
printf '%-4s %-36s %10s %10s %7s %7s\n' case text cycles "ms@16MHz" stack free
max_cycles=0 max_stack=0 min_free=65535
for ((i = 0; i < cases; ++i)); do
    name=$(sed -n "s/^N $i //p" "$work/host")
    line=$(grep "^T $i " "$work/device")
    timer=$(field timer "$line") interrupts=$(field interrupts "$line")
    stack=$(field stack "$line") free=$(field free "$line")
    if [ -z "$timer" ] || [ -z "$interrupts" ] || [ -z "$stack" ] || [ -z "$free" ]; then
        fail "case $i ($name): no measurement from the device"
        continue
    fi
    cycles=$((timer - frame - interrupts * per_interrupt))
    ms=$(awk -v c="$cycles" -v f="$CLOCK_HZ" 'BEGIN { printf "%.3f", c * 1000 / f }')
    printf '%-4s %-36s %10s %10s %7s %7s\n' "$i" "$name" "$cycles" "$ms" "$stack" "$free"
    [ "$cycles" -gt "$max_cycles" ] && max_cycles=$cycles
    [ "$stack" -gt "$max_stack" ] && max_stack=$stack
    [ "$free" -lt "$min_free" ] && min_free=$free
    [ "$cycles" -le "$CYCLE_BUDGET" ] || fail "case $i ($name): $cycles cycles exceeds $CYCLE_BUDGET"
    # 65535 means the call overwrote the whole painted area.
    [ "$stack" -le "$STACK_BUDGET" ] || fail "case $i ($name): stack $stack bytes exceeds $STACK_BUDGET"
    [ "$free" -ge "$MIN_FREE_RAM" ] ||
        fail "case $i ($name): only $free bytes of RAM stayed free, fewer than $MIN_FREE_RAM"
done
echo "Peak stack of one qrcode_initText call: $max_stack bytes (budget $STACK_BUDGET)"
echo "RAM never touched, at the deepest call: $min_free of 2048 bytes (at least $MIN_FREE_RAM)"
echo "Slowest symbol: $max_cycles cycles, $(awk -v c="$max_cycles" -v f="$CLOCK_HZ" \
    'BEGIN { printf "%.3f", c * 1000 / f }') ms at 16 MHz (budget $CYCLE_BUDGET cycles)"

# Cycles of each drawing and row, and the stack of one drawing.
if grep -q '^TD ' "$work/device"; then
    while read -r tag k rest; do
        timer=$(field timer " $rest") interrupts=$(field interrupts " $rest")
        cycles=$((timer - frame - interrupts * per_interrupt))
        what=drawing
        [ "$tag" = TR ] && what="row of pixels"
        echo "$what $k ($(grep "^${tag#T} $k " "$work/device" | sed 's/ [0-9A-F]*$//')): $cycles cycles," \
            "$(awk -v c="$cycles" -v f="$CLOCK_HZ" 'BEGIN { printf "%.3f", c * 1000 / f }') ms at 16 MHz"
    done < <(grep -E '^T[DR] ' "$work/device")
    echo "Peak stack of one qrcode_drawPages call: $(sed -n 's/^SD stack=//p' "$work/device") bytes"
fi

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "All $cases cases: device and host symbols identical"
