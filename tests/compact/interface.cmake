# SPDX-License-Identifier: MIT
# The interface beyond encoding: buffer size, capacity and mode asked at run
# time, null pointers, the UTF-8 marker, each against the default range, the
# widest and one that starts above 1 (7-12 crosses both the version
# information's start and a change of count widths); and the range carried in
# the link names, proved by links that must fail.
qr_compact_range(qrcode_compact_api_v07_12 7 12)
foreach(library qrcode_compact qrcode_compact_v01_40 qrcode_compact_api_v07_12)
  if(library STREQUAL qrcode_compact)
    set(suffix "")
    set(prefix compact.)
  else()
    string(REGEX REPLACE "^qrcode_compact(_api)?_" "" range ${library})
    set(suffix _${range})
    string(REPLACE "_" "-" range ${range})
    set(prefix compact.${range}.)
  endif()
  add_executable(compact_queries_test${suffix} ${CMAKE_CURRENT_LIST_DIR}/queries_test.cpp)
  target_link_libraries(compact_queries_test${suffix} PRIVATE ${library} qrcode_reference
                                                             GTest::gtest_main)
  gtest_discover_tests(compact_queries_test${suffix} TEST_PREFIX ${prefix})

  add_executable(compact_utf8_test${suffix} ${CMAKE_CURRENT_LIST_DIR}/utf8_test.cpp)
  target_link_libraries(compact_utf8_test${suffix} PRIVATE ${library} qrcode_reference
                                                           GTest::gtest_main)
  if(QR_WITH_DECODER)
    target_link_libraries(compact_utf8_test${suffix} PRIVATE qr_test_support)
    target_compile_definitions(compact_utf8_test${suffix} PRIVATE QR_TEST_WITH_ZBAR)
  endif()
  gtest_discover_tests(compact_utf8_test${suffix} TEST_PREFIX ${prefix})
endforeach()

# The range in the link names: mismatched pairs fail to link, naming the
# caller's range; matched ones link and run (link/range_check.cmake). Twice:
# with the default build's plain names as aliases, and as a compiler without
# aliases builds them (functions that pass the call on).
qr_compact_range(qrcode_compact_forwarding 3 3)
target_compile_options(qrcode_compact_forwarding PRIVATE -U__ELF__)
foreach(library qrcode_compact qrcode_compact_forwarding)
  set(name compact.RangeMismatchFailsToLink)
  if(library STREQUAL qrcode_compact_forwarding)
    set(name ${name}.forwarding)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DCC=${CMAKE_C_COMPILER} "-DFLAGS=${CMAKE_C_FLAGS}"
                   -DINCLUDE=${PROJECT_SOURCE_DIR}/compact
                   -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/link/range_caller.c
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}
                   -DLIB_3_3=$<TARGET_FILE:${library}>
                   -DLIB_1_10=$<TARGET_FILE:qrcode_compact_v01_10>
                   -DLIB_1_40=$<TARGET_FILE:qrcode_compact_v01_40>
                   -P ${CMAKE_CURRENT_LIST_DIR}/link/range_check.cmake)
endforeach()
