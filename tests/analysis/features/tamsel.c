/* SPDX-License-Identifier: MIT */
/* tamsel.c with QRCODE_FEATURES, for eva.sh --source: the harness takes the
 * tamsel.h beside this file, which sets it too. */
#define QRCODE_FEATURES 2
#include "../../../compact/tamsel.c"
