#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Flash that QRCODE_FEATURES and each of its entry points add to a firmware
# on a small device, and proof that an entry point a firmware does not call
# adds nothing. Builds a firmware that encodes a text (scripts/flash-common.sh
# says how): without the setting, with it and no feature called, and with
# each feature called (then all four). Fails when an entry point not called
# is linked, or a cost exceeds its budget.
#
#   scripts/feature-flash.sh atmega328p|cortex-m0 [COMPILER SIZE]
set -euo pipefail

if [ $# -ne 1 ] && [ $# -ne 3 ]; then
    echo "usage: $0 atmega328p|cortex-m0 [compiler size]" >&2
    exit 2
fi
source "$(dirname "${BASH_SOURCE[0]}")/flash-common.sh"
target=$1
flash_target "$@"
flash_work

# Budgets: the costs measured when they were set (avr-gcc 5.4, arm-none-eabi-gcc
# 12.2) plus about 10 %, in bytes: the setting, mask, fewest bits, eci, part, all four.
case $target in
atmega328p) budgets=(630 180 2100 390 1460 3950) ;;
cortex-m0) budgets=(250 100 1270 220 1180 2680) ;;
esac

# The arguments come from volatile objects, so that no call folds away.
cat >"$work/probe.c" <<'PROBE'
#include "tamsel.h"

static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
volatile uint8_t knob;
volatile uint32_t designator;

int main(void) {
    QRCode qrcode;
    const uint8_t k = knob;
    int r = qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO, k, "HELLO");
#if defined(USE_mask) || defined(USE_all)
    r |= qrcode_initTextWith(&qrcode, modules, QRCODE_VERSION_AUTO, k, "HELLO",
                             QRCODE_OPTION_MASK(k));
#endif
#if defined(USE_fewest) || defined(USE_all)
    r |= qrcode_initTextWith(&qrcode, modules, QRCODE_VERSION_AUTO, k, "HELLO",
                             QRCODE_OPTION_FEWEST_BITS);
#endif
#if defined(USE_eci) || defined(USE_all)
    r |= qrcode_initBytesEci(&qrcode, modules, QRCODE_VERSION_AUTO, k, (const uint8_t *)"Gr\xfc\xdf" "e",
                             5, designator, 0);
#endif
#if defined(USE_part) || defined(USE_all)
    {
        static const uint8_t message[] = "ONE MESSAGE OVER TWO SYMBOLS, OR MORE";
        uint16_t offset, length;
        uint8_t i, count = qrcode_getPartCount(3, k, message, sizeof message - 1);
        for (i = 0; i < count; i++) {
            r |= qrcode_getPart(3, k, message, sizeof message - 1, i, &offset, &length);
            r |= qrcode_initPart(&qrcode, modules, 3, k, message, sizeof message - 1, i, 0);
        }
    }
#endif
    return r;
}
PROBE

plain=$(flash_image plain "$root/compact")
base=$(flash_image features "$root/compact" -DQRCODE_FEATURES=1)
echo "$target: firmware that encodes a text: $plain bytes (text + data) without QRCODE_FEATURES," \
    "$base with it"
if flash_nm "$work/features.elf" | grep -E 'qrcode_(initBytesEci|initPart|getPart)'; then
    echo "FAIL: an entry point the firmware does not call is linked (above)"
    failed=1
fi
line='  %-34s adds %5d bytes (budget %d)\n'
flash_budget "$line" "QRCODE_FEATURES, nothing called" $((base - plain)) "${budgets[0]}"
i=1
for feature in mask fewest eci part all; do
    level=1 # the fewest bits take QRCODE_FEATURES 2
    [[ $feature == fewest || $feature == all ]] && level=2
    bytes=$(flash_image "$feature" "$root/compact" -DQRCODE_FEATURES=$level -DUSE_$feature)
    case $feature in
    mask) label="a fixed mask (qrcode_initTextWith)" ;;
    fewest) label="the fewest bits (qrcode_initTextWith)" ;;
    eci) label="qrcode_initBytesEci" ;;
    part) label="structured append (three calls)" ;;
    all) label="all four" ;;
    esac
    flash_budget "$line" "$label" $((bytes - base)) "${budgets[$i]}"
    i=$((i + 1))
done
exit $failed
