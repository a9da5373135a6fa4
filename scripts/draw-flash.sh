#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Flash that each drawing function adds to a firmware, on a small device, and
# proof that an unused one adds nothing. Builds a small firmware that encodes
# a symbol (scripts/flash-common.sh says how, and what a cost counts), once
# alone and once with each drawing function (the rectangles' two as one, then
# all of them). The firmware that does not draw must be as large as the same
# firmware built from tamsel.c with its drawing section cut off. Fails on
# that, or when a cost exceeds its budget.
#
#   scripts/draw-flash.sh atmega328p|cortex-m0 [COMPILER SIZE]
#
# The work files go to a temporary folder, or to QR_DRAW_FLASH_WORK.
set -euo pipefail

if [ $# -ne 1 ] && [ $# -ne 3 ]; then
    echo "usage: $0 atmega328p|cortex-m0 [compiler size]" >&2
    exit 2
fi
source "$(dirname "${BASH_SOURCE[0]}")/flash-common.sh"
target=$1
flash_target "$@"
flash_work "${QR_DRAW_FLASH_WORK:-}"

# Budgets: the costs measured when they were set (avr-gcc 5.4, arm-none-eabi-gcc
# 12.2) plus about 10 % (drawRows and drawPages: plus their refusal codes and
# size check, 3 %), in bytes: drawRows drawPages getPixelRow getScaleToFit
# rects (qrcode_startRects and qrcode_nextRect) all.
case $target in
atmega328p) budgets=(1560 1620 1410 310 1030 3600) ;;
cortex-m0) budgets=(960 1010 890 200 730 2300) ;;
esac

# The encoder alone: everything before the drawing section's heading.
marker='^/\* ---- Drawing '
if ! grep -q "$marker" "$root/compact/tamsel.c"; then
    echo "FAIL: compact/tamsel.c has no line matching '$marker' to cut at" >&2
    exit 1
fi
mkdir -p "$work/encoder-only"
sed "\\|$marker|,\$d" "$root/compact/tamsel.c" >"$work/encoder-only/tamsel.c"
cp "$root/compact/tamsel.h" "$work/encoder-only/"

# The arguments come from volatile objects, so that no call folds away.
cat >"$work/probe.c" <<'PROBE'
#include "tamsel.h"

static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
uint8_t pixels[1024];
volatile int16_t where;
volatile uint8_t knob;

int main(void) {
    QRCode qrcode;
    const int16_t w = where;
    (void)w;
    const uint8_t k = knob;
    int r = qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, k, "HELLO");
#if defined(USE_drawRows) || defined(USE_all)
    {
        QRCodeSurface surface = {pixels, 128, 64, 16, 1, sizeof pixels};
        r |= qrcode_drawRows(&qrcode, &surface, w, w, k, k);
    }
#endif
#if defined(USE_drawPages) || defined(USE_all)
    {
        QRCodeSurface surface = {pixels, 128, 64, 128, 1, sizeof pixels};
        r |= qrcode_drawPages(&qrcode, &surface, w, w, k, k);
    }
#endif
#if defined(USE_getPixelRow) || defined(USE_all)
    r |= qrcode_getPixelRow(&qrcode, pixels, sizeof pixels, (uint16_t)w, k, k, 1);
#endif
#if defined(USE_getScaleToFit) || defined(USE_all)
    r |= qrcode_getScaleToFit(&qrcode, (uint16_t)w, (uint16_t)w, k);
#endif
#if defined(USE_rects) || defined(USE_all)
    {
        QRCodeRects rects;
        r |= qrcode_startRects(&rects, &qrcode, 128, 64, w, w, k, k);
        while (qrcode_nextRect(&rects)) {
            pixels[rects.x & 1023u] ^= (uint8_t)(rects.y + rects.width + rects.height);
        }
    }
#endif
    return r;
}
PROBE

base=$(flash_image encoder "$root/compact")
cut=$(flash_image encoder-cut "$work/encoder-only")
echo "$target: firmware that encodes and does not draw: $base bytes (text + data);" \
    "built from tamsel.c without its drawing section: $cut bytes"
if [ "$base" -ne "$cut" ]; then
    echo "FAIL: the unused drawing functions add $((base - cut)) bytes"
    failed=1
fi
if flash_nm "$work/encoder.elf" 2>/dev/null | grep -E 'qrcode_(draw|getPixelRow|getScaleToFit|startRects|nextRect)|px_| rc_'; then
    echo "FAIL: drawing code linked into the firmware that does not draw (above)"
    failed=1
fi

# Without section garbage collection the whole drawing section stays in.
object() {
    "$cc" "${flags[@]}" -c "$1/tamsel.c" -o "$work/$2.o"
    "$size" "$work/$2.o" | awk 'NR == 2 { print $1 + $2 }'
}
whole=$(object "$root/compact" object) encoder=$(object "$work/encoder-only" object-cut)
echo "  the drawing and rectangle sections in tamsel.o: $((whole - encoder)) bytes (object $whole, without it $encoder)"

i=0
for fn in drawRows drawPages getPixelRow getScaleToFit rects all; do
    bytes=$(flash_image "$fn" "$root/compact" -DUSE_$fn)
    added=$((bytes - base))
    label="qrcode_$fn"
    [ "$fn" = rects ] && label="qrcode_*Rects"
    [ "$fn" = all ] && label="all of them"
    flash_budget '  %-22s adds %5d bytes (budget %d)\n' "$label" "$added" "${budgets[$i]}"
    i=$((i + 1))
done
exit $failed
