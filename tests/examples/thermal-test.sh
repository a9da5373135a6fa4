#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the thermal example as a user would, parses the ESC/POS stream it
# writes back into the printed image (escpos_reader) and has zbar read it:
# the symbol must be there, as wide as the 384-dot paper allows.
#
#   thermal-test.sh THERMAL ESCPOS_READER WORK_DIR
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 thermal escpos_reader work-dir" >&2
    exit 2
fi
thermal=$1 reader=$2 work=$3
mkdir -p "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# text, expected height in dots: version 3 is 37 modules with its quiet zone,
# at the 10 dots a module that fit 384.
for text in "HTTPS://EXAMPLE.COM/TAMSEL" "Receipt 0042, thank you"; do
    if ! "$thermal" -o "$work/stream.bin" "$text" 2>"$work/thermal.log"; then
        fail "thermal \"$text\" failed: $(cat "$work/thermal.log")"
        continue
    fi
    cat "$work/thermal.log"
    got=$("$reader" 384 <"$work/stream.bin" 2>"$work/reader.log")
    cat "$work/reader.log"
    [ "$got" = "$text" ] || fail "the printed symbol read as \"$got\", expected \"$text\""
    grep -qx "raster 384 x 370" "$work/reader.log" || fail "the raster is not 384 x 370 dots"
    # Standard output carries the same stream.
    "$thermal" "$text" 2>/dev/null | cmp -s - "$work/stream.bin" || fail "standard output differs from -o"
done

long=$(printf '%300s' '' | tr ' ' x)
"$thermal" -o "$work/long.bin" "$long" 2>"$work/long.err"
status=$?
[ $status -eq 1 ] && grep -q 'does not fit' "$work/long.err" || fail "a 300-byte text: status $status"

[ $failed -eq 0 ] && echo "thermal: every printed symbol read back"
exit $failed
