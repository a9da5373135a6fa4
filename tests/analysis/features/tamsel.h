/* SPDX-License-Identifier: MIT */
/* tamsel.h with QRCODE_FEATURES (see tamsel.c beside this file). */
#define QRCODE_FEATURES 2
#include "../../../compact/tamsel.h"
