#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Arduino library as a user gets it: produced by make-arduino-library.sh,
# checked for the fields library.properties must have, one of its example
# sketches compiled by arduino-builder for the Uno (arduino:avr:uno), run on
# a simulated ATmega328P in simavr, and what it prints over the serial port
# read back with zbar: SerialPrint's symbol in text (by READER, the
# text_symbol_reader), FramebufferPrint's 128 x 64 frame as a PBM (by ZBARIMG).
# It writes WORK_DIR/figures.txt (the sketch's flash and RAM by
# arduino-builder's report, the range, the line the sketch printed), from
# which scripts/update-docs.sh takes the figures the docs state.
#
#   arduino-test.sh MAKE_LIBRARY ARDUINO_BUILDER HARDWARE_DIR BUILDER_SHARE_DIR CTAGS_DIR SIMAVR
#                   READER WORK_DIR SKETCH TEXT [ZBARIMG]
#
# HARDWARE_DIR holds the Arduino AVR core (arduino/avr/platform.txt);
# BUILDER_SHARE_DIR is arduino-builder's own folder, whose platform.txt holds
# the ctags recipe; CTAGS_DIR is the folder of arduino-ctags. SKETCH is
# SerialPrint or FramebufferPrint (which needs ZBARIMG), TEXT what it must
# read back. QR_ARDUINO_RANGE="MIN MAX" builds library and sketch for that
# range with -D flags, as arduino-cli users do, instead of the library's
# default (1 to 40).
set -u
if [ $# -lt 10 ] || [ $# -gt 11 ]; then
    echo "usage: $0 make-arduino-library.sh arduino-builder hardware-dir builder-share-dir ctags-dir simavr text_symbol_reader work-dir sketch text [zbarimg]" >&2
    exit 2
fi
make_library=$1 builder=$2 hardware=$3 builder_share=$4 ctags_dir=$5 simavr=$6 reader=$7 work=$8
name=$9 text=${10} zbarimg=${11:-}
range=${QR_ARDUINO_RANGE:-}

rm -rf "$work"
mkdir -p "$work/libraries" "$work/build"
work=$(cd "$work" && pwd)   # arduino-builder wants absolute paths
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

"$make_library" "$work/libraries" || exit 1
library=$work/libraries/TamselQR

# Every field the library format requires, none empty; the version is the header's.
for field in name version author maintainer sentence paragraph category architectures includes; do
    grep -q "^$field=." "$library/library.properties" || fail "library.properties has no $field"
done
header_version=$(sed -n 's/^#define TAMSEL_VERSION_STRING "\(.*\)"$/\1/p' "$library/src/tamsel.h")
grep -qx "version=$header_version" "$library/library.properties" ||
    fail "library.properties is not of version $header_version"
for f in src/tamsel.h src/tamsel.c examples/SerialPrint/SerialPrint.ino \
    examples/FramebufferPrint/FramebufferPrint.ino; do
    [ -s "$library/$f" ] || fail "the library has no $f"
done

# Debian's avr-gcc 5.4 does not define DECIMAL_DIG, which the core's
# WString.cpp needs; the second -hardware folder brings the ctags recipe.
# A range is given to the library's C and the sketch's C++ alike.
sketch=$library/examples/$name/$name.ino
flags="" built="1-40"
if [ -n "$range" ]; then
    read -r min max <<<"$range"
    flags="-DQRCODE_MIN_VERSION=$min -DQRCODE_MAX_VERSION=$max" built="$min-$max"
fi
"$builder" -compile -hardware "$hardware" -hardware "$builder_share" -tools "$ctags_dir" \
    -libraries "$work/libraries" -fqbn arduino:avr:uno -build-path "$work/build" \
    -warnings all "-prefs=compiler.cpp.extra_flags=-DDECIMAL_DIG=17 $flags" \
    "-prefs=compiler.c.extra_flags=$flags" "$sketch" >"$work/build.log" 2>&1
status=$?
if [ $status -ne 0 ] || [ ! -f "$work/build/$name.ino.elf" ]; then
    tail -n 40 "$work/build.log"
    echo "FAIL: arduino-builder could not build $name (status $status)"
    exit 1
fi
# The core warns about its own code; the library and the sketch must not.
if grep -E "(tamsel\\.[ch]|$name\\.ino)(:[0-9]+)+: warning" "$work/build.log"; then
    fail "the library or the sketch compiles with warnings (above)"
fi
grep -E '^(Sketch uses|Global variables use)' "$work/build.log"

# simavr shows each line the firmware sends on its UART on standard error, in
# colour, with the CR and LF as dots. The sketch prints once and then idles,
# so stop the simulator once the end marker is out.
"$simavr" -m atmega328p -f 16000000 "$work/build/$name.ino.elf" \
    >"$work/simavr.log" 2>"$work/uart.raw" &
pid=$!
for ((i = 0; i < 600; ++i)); do
    grep -q 'TAMSEL END' "$work/uart.raw" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
sed -e 's/\x1b\[[0-9;]*m//g' -e 's/\.*$//' "$work/uart.raw" >"$work/uart.txt"
if ! grep -qx 'TAMSEL END' "$work/uart.txt"; then
    echo "FAIL: the sketch printed no complete symbol in 60 s; its output:"
    head -c 2000 "$work/uart.txt"
    exit 1
fi
printed=$(grep -m1 '^Version ' "$work/uart.txt")
echo "$printed"
{
    echo "sketch=$name"
    echo "range=$built"
    sed -n 's/^Sketch uses \([0-9]*\) bytes.*/flash=\1/p; s/^Global variables use \([0-9]*\) bytes.*/ram=\1/p' "$work/build.log"
    echo "printed=$printed"
} >"$work/figures.txt"
if [ "$name" = FramebufferPrint ]; then
    sed -n '/^TAMSEL FRAME$/,/^TAMSEL END$/p' "$work/uart.txt" | sed '1d;$d' >"$work/frame.pbm"
    head -n 2 "$work/frame.pbm"
    [ "$(sed -n 2p "$work/frame.pbm")" = "128 64" ] && [ "$(wc -l <"$work/frame.pbm")" -eq 66 ] &&
        [ "$(sed -n '3,$p' "$work/frame.pbm" | tr -d '01\n' | wc -c)" -eq 0 ] &&
        [ "$(sed -n '3,$p' "$work/frame.pbm" | awk 'length != 128' | wc -l)" -eq 0 ] ||
        fail "the frame is not a 128 x 64 PBM of 0 and 1"
    got=$("$zbarimg" --quiet --raw -Sdisable -Sqrcode.enable -Sbinary "$work/frame.pbm" 2>/dev/null)
    [ "$got" = "$text" ] || fail "the frame read as \"$got\", expected \"$text\""
else
    sed -n '/^TAMSEL BEGIN$/,/^TAMSEL END$/p' "$work/uart.txt" | sed '1d;$d' >"$work/symbol.txt"
    cat "$work/symbol.txt"
    got=$("$reader" pairs <"$work/symbol.txt")
    [ "$got" = "$text" ] || fail "the symbol read as \"$got\", expected \"$text\""
fi

[ $failed -eq 0 ] && echo "$name on the simulated Uno: \"$got\" read back"
exit $failed
