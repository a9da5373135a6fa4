# SPDX-License-Identifier: MIT
# The drawing functions: a pixel oracle of both layouts and the row emitter,
# and zbar reading back what they draw at several versions.
add_executable(compact_draw_test ${CMAKE_CURRENT_LIST_DIR}/draw_test.cpp)
target_link_libraries(compact_draw_test PRIVATE qrcode_compact GTest::gtest_main)
gtest_discover_tests(compact_draw_test TEST_PREFIX compact.)

if(QR_WITH_DECODER)
  # Versions 1 to 40 from one build (tests/compact/versions).
  add_executable(compact_draw_decode_test ${CMAKE_CURRENT_LIST_DIR}/draw_decode_test.cpp)
  target_link_libraries(compact_draw_decode_test PRIVATE qrcode_compact_v01_40 qr_test_support
                                                         GTest::gtest_main)
  gtest_discover_tests(compact_draw_decode_test TEST_PREFIX compact.)
endif()

# The stack of the drawing functions along their deepest chains, as
# compact.StackBudget measures the encoder's (hardening.cmake). When set: 248
# bytes from qrcode_drawRows and qrcode_drawPages, 184 from qrcode_getPixelRow
# (gcc 12, x86-64, -O2); the ATmega328P takes 88 for qrcode_drawPages
# (avr_simulated_device).
set(QR_COMPACT_DRAW_STACK_BUDGET 288 CACHE STRING
    "Most stack bytes a drawing function of the compact encoder may use (64-bit gcc, -O2)")
if(qr_call_graph)
  add_test(NAME compact.StackBudget.draw
           COMMAND compact_stack_usage $<TARGET_OBJECTS:qrcode_compact_probe>
                   ${QR_COMPACT_DRAW_STACK_BUDGET} qrcode_drawRows qrcode_drawPages
                   qrcode_getPixelRow qrcode_getScaleToFit)
endif()
