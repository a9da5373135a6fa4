# SPDX-License-Identifier: MIT
# The rectangles for display libraries: a pixel oracle at versions 1, 3, 10
# and 40 of the widest build, in C++ and in C, the refusals, the count against
# dark modules; and the examples of docs/DISPLAYS.md (its cpp blocks, taken
# again whenever the file changes), run against stand-ins of the libraries
# and read back by zbar.
qr_gtest(compact_rects_test "" rects_test.cpp tamsel_v01-40)
qr_gtest(compact_rects_test_c99 c99. rects_test.cpp tamsel_c99_v01-40)
set(qr_displays_md ${PROJECT_SOURCE_DIR}/docs/DISPLAYS.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qr_displays_md})
execute_process(COMMAND sed -n [=[/^```cpp$/,/^```$/{/^```/d;p;}]=] INPUT_FILE ${qr_displays_md}
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/displays_examples.inc COMMAND_ERROR_IS_FATAL ANY)
qr_gtest(compact_displays_test "" displays_test.cpp tamsel_v01-40 $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
target_include_directories(compact_displays_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(compact_displays_test PRIVATE $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
