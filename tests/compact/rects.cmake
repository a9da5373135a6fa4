# SPDX-License-Identifier: MIT
# The rectangles in C++ and C; docs/DISPLAYS.md's examples, taken again when it changes.
qr_gtest(compact_rects_test "" rects_test.cpp tamsel_v01-40)
qr_gtest(compact_rects_test_c99 c99. rects_test.cpp tamsel_c99_v01-40)
set(qr_displays_md ${PROJECT_SOURCE_DIR}/docs/DISPLAYS.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qr_displays_md})
execute_process(COMMAND sed -n [=[/^```cpp$/,/^```$/{/^```/d;p;}]=] INPUT_FILE ${qr_displays_md}
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/displays_examples.inc COMMAND_ERROR_IS_FATAL ANY)
qr_gtest(compact_displays_test "" displays_test.cpp tamsel_v01-40 $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
target_include_directories(compact_displays_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(compact_displays_test PRIVATE $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
