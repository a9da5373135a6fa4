#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the qrprint example as a user would and decodes what it wrote: the
# terminal symbol (both inks) with text_symbol_reader, which checks the quiet
# zone and reads the grid with zbar, and the PGM image with zbarimg, whose
# size must be the symbol and its quiet zone at the scale asked for.
#
#   qrprint-test.sh QRPRINT TEXT_SYMBOL_READER ZBARIMG WORK_DIR
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 qrprint text_symbol_reader zbarimg work-dir" >&2
    exit 2
fi
qrprint=$1 reader=$2 zbarimg=$3 work=$4
mkdir -p "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# text, level: an upper-case URL (alphanumeric mode) and UTF-8 (byte mode,
# read back byte for byte: no character-set marker, no conversion).
cases=("HTTPS://EXAMPLE.COM/TAMSEL|M" "Grüße, 東京|H")
scale=5
for c in "${cases[@]}"; do
    text=${c%|*} level=${c##*|}
    side=
    for ink in light dark; do
        ink_flag=()
        [ "$ink" = dark ] && ink_flag=(-i)
        if ! "$qrprint" -l "$level" "${ink_flag[@]}" "$text" >"$work/terminal.txt"; then
            fail "qrprint -l $level ${ink_flag[*]} \"$text\" failed"
            continue
        fi
        got=$("$reader" "blocks-$ink" <"$work/terminal.txt" 2>"$work/reader.log")
        cat "$work/reader.log"
        side=$(sed -n 's/^side \([0-9]*\):.*/\1/p' "$work/reader.log")
        [ "$got" = "$text" ] || fail "terminal symbol ($ink ink) read as \"$got\", expected \"$text\""
    done

    if ! "$qrprint" -l "$level" -s "$scale" -o "$work/symbol.pgm" "$text" >/dev/null; then
        fail "qrprint -s $scale -o symbol.pgm \"$text\" failed"
        continue
    fi
    want="P5 $(((side + 8) * scale)) $(((side + 8) * scale)) 255"
    header=$(head -c 64 "$work/symbol.pgm" | tr -c 'P0-9' ' ' | awk '{ print $1, $2, $3, $4 }')
    [ -n "$side" ] && [ "$header" = "$want" ] ||
        fail "PGM header \"$header\", expected \"$want\" (side $side + 8 quiet modules, scale $scale)"
    got=$("$zbarimg" --quiet --raw -Sdisable -Sqrcode.enable -Sbinary "$work/symbol.pgm")
    echo "zbarimg: \"$got\""
    [ "$got" = "$text" ] || fail "PGM image read as \"$got\", expected \"$text\""
done

# With -u the UTF-8 text is marked as such (ECI), and zbarimg converting
# text as it does by default (no -Sbinary) shows it exactly as written.
text="Grüße, 東京"
for level in L H; do
    if ! "$qrprint" -u -l "$level" -s 4 -o "$work/utf8.pgm" "$text" >"$work/utf8.txt"; then
        fail "qrprint -u -l $level \"$text\" failed"
        continue
    fi
    got=$("$reader" blocks-light <"$work/utf8.txt" 2>"$work/reader.log")
    [ "$got" = "$text" ] || fail "-u: terminal symbol read as \"$got\", expected \"$text\""
    got=$("$zbarimg" --quiet --raw -Sdisable -Sqrcode.enable "$work/utf8.pgm")
    echo "zbarimg, default character sets: \"$got\""
    [ "$got" = "$text" ] || fail "-u -l $level: PGM image read as \"$got\", expected \"$text\""
done

# Data longer than any version holds: a message, status 1, nothing printed.
long=$(printf '%3000s' '' | tr ' ' x)
"$qrprint" "$long" >"$work/long.txt" 2>"$work/long.err"
status=$?
[ $status -eq 1 ] && [ ! -s "$work/long.txt" ] && grep -q 'does not fit' "$work/long.err" ||
    fail "a 3000-byte text: status $status, $(wc -c <"$work/long.txt") bytes printed"

[ $failed -eq 0 ] && echo "qrprint: every symbol read back"
exit $failed
