#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples as a user without CMake builds them: each with the one-line C
# compiler command the README gives, from the source tree alone, then their
# command lines: -h and --help print the usage line on standard output and
# exit 0, an unknown option is refused with status 2 and nothing encoded, and
# thermal writes no printer bytes to a terminal unless given --force.
#
#   alone-test.sh CC SOURCE_DIR WORK_DIR
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 cc source-dir work-dir" >&2
    exit 2
fi
cc=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cd "$src" || exit 1
for example in qrprint ssd1306 thermal; do
    # The README's command, with the warnings a strict build adds.
    if ! "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -Icompact "examples/$example/$example.c" \
        compact/tamsel.c -o "$work/$example"; then
        fail "$cc could not build $example alone"
        continue
    fi
    for help in -h --help; do
        out=$("$work/$example" "$help" 2>"$work/err")
        status=$?
        [ $status -eq 0 ] && [[ $out == "usage: $work/$example "* ]] && [ ! -s "$work/err" ] ||
            fail "$example $help: status $status, printed \"$out\""
    done
    (cd "$work" && "./$example" --no-such-option TEXT >out 2>err)
    status=$?
    [ $status -eq 2 ] && grep -q '^usage: ' "$work/err" && [ ! -s "$work/out" ] ||
        fail "$example --no-such-option: status $status, expected 2 and the usage line alone"
    [ ! -e "$work/frame.pbm" ] || fail "$example --no-such-option wrote frame.pbm"
done

# A terminal on standard output: thermal refuses, unless --force. script(1)
# gives the program a pseudo-terminal.
if [ -x "$work/thermal" ]; then
    script -qec "$work/thermal HELLO; echo status=\$?" /dev/null >"$work/tty.txt" 2>&1
    grep -q 'is a terminal' "$work/tty.txt" && grep -q 'status=2' "$work/tty.txt" &&
        ! grep -q $'\x1dv0' "$work/tty.txt" || fail "thermal wrote to a terminal: $(head -c 300 "$work/tty.txt")"
    script -qec "$work/thermal --force HELLO; echo status=\$?" /dev/null >"$work/forced.txt" 2>&1
    grep -q 'status=0' "$work/forced.txt" && grep -q $'\x1dv0' "$work/forced.txt" ||
        fail "thermal --force wrote no raster to the terminal"
fi

[ $failed -eq 0 ] && echo "qrprint, ssd1306 and thermal build alone with $cc and take their options"
exit $failed
