#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Flash that the refusal codes' extras add to a firmware on a small device:
# qrcode_errorName, the sized calls in place of the unsized ones, and a
# surface that states its bytes (each firmware built as scripts/flash-common.sh
# says). With BASE, a git revision, the same firmwares are built from that
# revision's tamsel.c as well, to show what the codes and checks cost inside
# the functions that were there before. Fails when qrcode_errorName or a
# sized call costs more than its budget (the docs state the measured
# costs), or an unused one costs anything.
#
#   scripts/results-flash.sh atmega328p|cortex-m0 [COMPILER SIZE] [BASE]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/flash-common.sh"
if [ $# -lt 1 ] || [ $# -gt 4 ]; then
    echo "usage: $0 atmega328p|cortex-m0 [compiler size] [base revision]" >&2
    exit 2
fi
base=""
if [ $# -eq 2 ] || [ $# -eq 4 ]; then
    base=${*: -1}
    set -- "${@:1:$#-1}"
fi
target=$1
flash_target "$@"
flash_work

# Arguments from volatile objects, so that no call folds away.
cat >"$work/probe.c" <<'PROBE'
#include "tamsel.h"

static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
uint8_t pixels[1024];
volatile uint8_t knob;
volatile const char *sink;

int main(void) {
    QRCode qrcode;
    const uint8_t k = knob;
#ifdef USE_sized
    int r = qrcode_initTextSized(&qrcode, modules, sizeof modules, 0, k, "HELLO", 0);
#else
    int r = qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, k, "HELLO");
#endif
#if defined(USE_draw) || defined(USE_drawSized)
    {
#ifdef USE_drawSized
        QRCodeSurface surface = {pixels, 128, 64, 128, 1, sizeof pixels};
#else
        QRCodeSurface surface = {pixels, 128, 64, 128, 1, 0};
#endif
        r |= qrcode_drawPages(&qrcode, &surface, k, k, k, k);
    }
#endif
#ifdef USE_errorName
    sink = qrcode_errorName((int8_t)r);
#endif
    return r;
}
PROBE

# image SOURCE_DIR [DEFINES...]: a firmware's text + data.
image() {
    flash_image f "$@"
}

# Budgets in bytes, the figures measured when they were set (avr-gcc 5.4,
# arm-none-eabi-gcc 12.2) and a little room: errorName, a sized call.
budgets=(180 40)
plain=$(image "$root/compact")
echo "$target: a firmware that encodes with qrcode_initText: $plain bytes (text + data)"
check() { # LABEL BYTES BUDGET
    flash_budget '  %-48s %+5d bytes (budget %d)\n' "$@"
}
check "qrcode_errorName called" $(($(image "$root/compact" -DUSE_errorName) - plain)) "${budgets[0]}"
check "qrcode_initTextSized instead of qrcode_initText" \
    $(($(image "$root/compact" -DUSE_sized) - plain)) "${budgets[1]}"
if flash_nm "$work/f.elf" 2>/dev/null | grep -q qrcode_errorName; then
    echo "FAIL: qrcode_errorName linked into a firmware that does not call it"
    failed=1
fi
drawn=$(image "$root/compact" -DUSE_draw)
printf '  %-44s %+5d bytes\n' "qrcode_drawPages, a surface stating its bytes" \
    $(($(image "$root/compact" -DUSE_drawSized) - drawn))
if [ -n "$base" ]; then
    mkdir -p "$work/base"
    git -C "$root" show "$base:compact/tamsel.c" >"$work/base/tamsel.c"
    git -C "$root" show "$base:compact/tamsel.h" >"$work/base/tamsel.h"
    # The base's surface may lack the bytes field: its draw probe states none.
    before=$(image "$work/base")
    printf '  %-44s %+5d bytes\n' "encoding, against $base" $((plain - before))
    if grep -q 'size_t bytes;' "$work/base/tamsel.h"; then
        printf '  %-44s %+5d bytes\n' "encoding and drawPages, against $base" \
            $((drawn - $(image "$work/base" -DUSE_draw)))
    else
        sed -i 's/, 1, 0};/, 1};/' "$work/probe.c"
        printf '  %-44s %+5d bytes\n' "encoding and drawPages, against $base" \
            $((drawn - $(image "$work/base" -DUSE_draw)))
    fi
fi
exit $failed
