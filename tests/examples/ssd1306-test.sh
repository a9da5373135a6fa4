#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the ssd1306 example as a user would and has zbarimg read the 128 x 64
# frame it writes as a PBM image.
#
#   ssd1306-test.sh SSD1306 ZBARIMG WORK_DIR
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 ssd1306 zbarimg work-dir" >&2
    exit 2
fi
ssd1306=$1 zbarimg=$2 work=$3
mkdir -p "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

for text in "HTTPS://EXAMPLE.COM/TAMSEL" "Hello, OLED"; do
    if ! "$ssd1306" -o "$work/frame.pbm" "$text"; then
        fail "ssd1306 \"$text\" failed"
        continue
    fi
    header=$(head -c 16 "$work/frame.pbm" | tr -c 'P0-9' ' ' | awk '{ print $1, $2, $3 }')
    [ "$header" = "P4 128 64" ] || fail "PBM header \"$header\", expected \"P4 128 64\""
    [ "$(stat -c %s "$work/frame.pbm")" -eq $((10 + 128 / 8 * 64)) ] || fail "the PBM is not 128 x 64 pixels"
    got=$("$zbarimg" --quiet --raw -Sdisable -Sqrcode.enable -Sbinary "$work/frame.pbm" 2>/dev/null)
    echo "zbarimg: \"$got\""
    [ "$got" = "$text" ] || fail "the frame read as \"$got\", expected \"$text\""
done

[ $failed -eq 0 ] && echo "ssd1306: every frame read back"
exit $failed
