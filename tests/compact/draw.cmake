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
