#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shared by the simulated devices' tests (sourced): the host twin and the
# generated case list, the comparison of every record field and grid byte
# with the host, the counter's check, and the figures with their budgets.
#
# A test script sets: target (its name in docs/TARGETS.md), version, text
# (the text buffer's limit, or empty), unit (of the counter's figure), work
# (a scratch folder), and calls
#   device_host HOST_CXX ROOT          builds the host twin, writes $work/host
#                                       and $work/device-cases.h
#   device_profile CC FLAGS... -E       the profile the build takes
#   device_compare DEVICE_OUTPUT        every C and G line against the host's
#   device_counts DEVICE_OUTPUT NUM DEN [linear]
#                                       the slowest symbol in the counter's
#                                       units times NUM/DEN, after its check
#   device_figure KEY VALUE BUDGET      prints one figure, fails over budget
#   device_compiler NAME VERSION        the compiler, for the table
#   device_ram RECORD RAM               the version fits RAM bytes, the next not
#   device_largest RECORD RAM...        the largest version for each RAM size
#   device_finish                       the TARGET line (also into the file
#                                       $QR_DEV_FIGURES), the exit status
# With QR_DEVICE_PLANT set, the firmware is built with one grid byte of one
# case flipped, and the test passes only if the comparison fails on it.
set -u
failed=0
figures=""
fail() {
    echo "FAIL: $*"
    failed=1
}
plant_flags=""
plant_case=5
[ -n "${QR_DEVICE_PLANT:-}" ] && plant_flags="-DDEVICE_PLANT=$plant_case"

device_host() {
    local cxx=$1 root=$2 limit=""
    [ -n "${text:-}" ] && limit=-DHARNESS_TEXT_LIMIT=$text
    "$cxx" -std=c++17 -O1 -DQRCODE_MIN_VERSION="$version" -DQRCODE_MAX_VERSION="$version" $limit \
        -I"$root/tests/support" -I"$root/compact" "$root/tests/devices/avr/host.cpp" \
        -x c++ "$root/compact/tamsel.c" -o "$work/host-twin" || { echo "FAIL: the host twin did not build"; exit 1; }
    "$work/host-twin" --c-cases >"$work/device-cases.h" &&
        "$work/host-twin" >"$work/host" 2>"$work/host-errors" ||
        { echo "FAIL: the host twin failed:"; cat "$work/host-errors"; exit 1; }
}

# The bytes where two hex strings differ, as " index:device/host".
byteDiffs() {
    local device=$1 host=$2 b diffs=""
    for ((b = 0; b < ${#host}; b += 2)); do
        [ "${host:b:2}" = "${device:b:2}" ] || diffs+=" $((b / 2)):${device:b:2}/${host:b:2}"
    done
    printf '%s' "$diffs"
}

device_compare() {
    local out=$1 cases device_cases i name want got compared=0 before=$failed
    if ! grep -qx END "$out"; then
        echo "FAIL: the simulated device did not finish; its output ends:"
        tail -n 5 "$out"
        exit 1
    fi
    cases=$(grep -c '^N ' "$work/host")
    device_cases=$(sed -n 's/^QR-DEV cases=\([0-9]*\).*/\1/p' "$out")
    [ "$device_cases" = "$cases" ] || fail "the device ran ${device_cases:-no} cases, the host $cases"
    for ((i = 0; i < cases; ++i)); do
        name=$(sed -n "s/^N $i //p" "$work/host")
        want=$(grep "^C $i " "$work/host") got=$(grep "^C $i " "$out")
        [ "$want" = "$got" ] || fail "case $i ($name): record differs: device \"${got#C $i }\", host \"${want#C $i }\""
        want=$(sed -n "s/^G $i //p" "$work/host" | tr -d '\n') got=$(sed -n "s/^G $i //p" "$out" | tr -d '\n')
        if [ -z "$got" ]; then
            fail "case $i ($name): the device sent no grid"
        elif [ "$want" != "$got" ]; then
            fail "case $i ($name): grid bytes differ (byte:device/host):$(byteDiffs "$got" "$want")"
        else
            compared=$((compared + ${#want} / 2))
        fi
    done
    if [ -n "${QR_DEVICE_PLANT:-}" ]; then
        # The planted byte must be caught, and nothing else may differ.
        if [ "$failed" -ne 0 ] && [ "$compared" -eq $(((cases - 1) * ${#want} / 2)) ]; then
            echo "Planted difference in case $plant_case caught, as it must be: the test passes"
            exit 0
        fi
        echo "FAIL: the planted difference in case $plant_case was not caught alone"
        exit 1
    fi
    [ "$failed" -eq $before ] && echo "All $cases cases: $compared grid bytes and every record field are the host's"
}

# Counter check: the two loops' difference is 2 * (200000 - 100000)
# instructions, which the counter must give to within one count. With
# "linear" (a loop of unknown cycles), the second 100,000 iterations must
# count as the first, to within 0.1 % and a count: no wrap missed.
slowest=0 slowest_case=""
device_counts() {
    local out=$1 num=$2 den=$3 mode=${4:-exact} c0 c1 c2 diff i line count stack name
    c0=$(sed -n 's/^CAL loop=0 count=//p' "$out")
    c1=$(sed -n 's/^CAL loop=100000 count=//p' "$out")
    c2=$(sed -n 's/^CAL loop=200000 count=//p' "$out")
    if [ -z "$c0" ] || [ -z "$c1" ] || [ -z "$c2" ]; then
        echo "FAIL: no counter check from the device"
        exit 1
    fi
    if [ "$mode" = linear ]; then
        diff=$(( (c2 - c1) - (c1 - c0) ))
        if [ "${diff#-}" -gt $(( (c1 - c0) / 1000 + 1 )) ]; then
            echo "FAIL: the counter is not linear: $(grep ^CAL "$out" | tr '\n' ' ')"
            exit 1
        fi
        echo "Counter check: 100,000 and 200,000 loop iterations count $((c1 - c0)) and $((c2 - c0))" \
            "(x $num/$den cycles); the $c0-count frame is taken off below"
    else
        diff=$(( (c2 - c1) * num ))
        if [ $((diff - 200000 * den)) -gt "$num" ] || [ $((200000 * den - diff)) -gt "$num" ]; then
            echo "FAIL: the counter does not count instructions at $num/$den a count: $(grep ^CAL "$out" | tr '\n' ' ')"
            exit 1
        fi
        echo "Counter check: loops of 200,000 and 400,000 instructions measure $c1 and $c2 counts" \
            "(x $num/$den: 200,000 apart, to within one count); the $c0-count frame is taken off below"
    fi
    printf '%-4s %-36s %12s %7s\n' case text "$unit" stack
    max_stack=0
    while read -r _ i line; do
        count=$(sed -n 's/.*count=\([0-9]*\).*/\1/p' <<<"$line")
        stack=$(sed -n 's/.*stack=\([0-9]*\).*/\1/p' <<<"$line")
        name=$(sed -n "s/^N $i //p" "$work/host")
        count=$(( (count - c0) * num / den ))
        printf '%-4s %-36s %12s %7s\n' "$i" "$name" "$count" "$stack"
        [ "$count" -gt "$slowest" ] && slowest=$count slowest_case=$name
        [ "$stack" -gt "$max_stack" ] && max_stack=$stack
    done < <(grep '^T ' "$out")
    echo "Slowest symbol: $slowest_case"
}

device_figure() {
    local key=$1 value=$2 budget=$3
    echo "  $key: $value (budget $budget)"
    [ "$value" -le "$budget" ] || fail "$key $value exceeds its budget $budget"
    figures+=" $key=$value"
}

# device_ram RECORD RAM: the version's grid buffer, the record, the text
# buffer and the measured stack must fit RAM bytes, and the next version's
# must not (its stack taken as this one's: it only grows with the version).
device_ram() {
    local record=$1 ram=$2 need next
    buffer() { local s=$((17 + 4 * $1)); echo $(((s * s + 7) / 8)); }
    need=$(($(buffer "$version") + record + text + max_stack))
    echo "RAM of a $ram-byte part at version $version: grid buffer $(buffer "$version") + record $record" \
        "+ text $text + stack $max_stack = $need bytes"
    device_figure ram "$need" "$ram"
    next=$(($(buffer $((version + 1))) + record + text + max_stack))
    [ "$next" -gt "$ram" ] || fail "version $((version + 1)) would fit too ($next bytes): raise the version"
    figures+=" largest=$version"
}

# device_largest RECORD RAM...: for each RAM size, the largest version whose
# grid buffer, record, 100-byte text and stack fit, the stack taken at its
# budget: it grows a little with the version.
device_largest() {
    local record=$1 ram v s list="" stack=${QR_DEV_STACK_BUDGET:-$max_stack}
    shift
    for ram in "$@"; do
        for ((v = 40; v >= 1; --v)); do
            s=$((17 + 4 * v))
            [ $(((s * s + 7) / 8 + record + 100 + stack)) -le "$ram" ] && break
        done
        list+="${list:+,}$ram:$v"
    done
    echo "Largest version with a 100-byte text, by RAM bytes (stack $stack): $list"
    figures+=" largest-by-ram=$list"
}

# device_compiler NAME VERSION: the compiler of the row in docs/TARGETS.md.
device_compiler() {
    figures+=" compiler=$1-$2"
}

device_finish() {
    echo "TARGET $target$figures"
    # The figures for docs/TARGETS.md (scripts/targets-table.sh), kept only
    # from a run within budget.
    [ "$failed" -eq 0 ] && [ -n "${QR_DEV_FIGURES:-}" ] && echo "TARGET $target$figures" >"$QR_DEV_FIGURES"
    [ "$failed" -eq 0 ] || exit 1
}

# The profile the default build took on this target: the forms it chose,
# read by the target's own preprocessor (CC and its flags as arguments).
device_profile() {
    cat >"$work/profile.c" <<'PROBE'
#include "tamsel.c"
#if PROFILE_IS_PORTABLE
device_profile_is portable
#elif PROFILE_IS_8BIT
device_profile_is 8-bit
#elif PROFILE_IS_HOST
device_profile_is host
#else
device_profile_is none
#endif
PROBE
    profile=$("$@" "$work/profile.c" 2>/dev/null | sed -n 's/^device_profile_is //p')
    [ -n "$profile" ] || { echo "FAIL: no profile read with $*"; exit 1; }
    echo "Profile of this build: $profile"
    figures+=" profile=$profile"
}
