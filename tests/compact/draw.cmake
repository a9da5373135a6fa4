# SPDX-License-Identifier: MIT
# The drawing functions: a pixel oracle of both layouts and the row emitter,
# and zbar reading back what they draw at several versions.
qr_gtest(compact_draw_test "" draw_test.cpp tamsel_v03)
if(QR_WITH_DECODER)
  # Versions 1 to 40 from one build.
  qr_gtest(compact_draw_decode_test "" draw_decode_test.cpp tamsel_v01-40 qr_test_support)
endif()

# The stack of the drawing functions along their deepest chains, as
# StackBudget measures the encoder's. Measured: 184 bytes from
# qrcode_drawRows, 200 from qrcode_drawPages, 136 from qrcode_getPixelRow (gcc
# 12, x86-64, -O2); the ATmega328P takes 80 for qrcode_drawPages (tests/devices/avr).
if(qr_call_graph)
  add_test(NAME tests/compact/StackBudget.draw
           COMMAND compact_stack_usage $<TARGET_OBJECTS:tamsel_probe_v03> 288 qrcode_drawRows
                   qrcode_drawPages qrcode_getPixelRow qrcode_getScaleToFit)
endif()
