# SPDX-License-Identifier: MIT
# The interface beyond encoding: buffer size, capacity and mode asked at run
# time, null pointers, the UTF-8 marker, each against the default range, the
# widest and one that starts above 1 (7-12 crosses both the version
# information's start and a change of count widths); and the range carried in
# the link names, proved by links that must fail.
foreach(build "v03;" "v01-40;v01-40." "v07-12;v07-12.")
  list(POP_FRONT build range prefix)
  string(REPLACE "-" "_" suffix ${range})
  qr_gtest(compact_queries_test_${suffix} "${prefix}" queries_test.cpp tamsel_${range} qrcode_reference)
  qr_gtest(compact_utf8_test_${suffix} "${prefix}" utf8_test.cpp tamsel_${range} qrcode_reference
           $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
  target_compile_definitions(compact_utf8_test_${suffix} PRIVATE
                             $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
endforeach()

# The range in the link names: mismatched pairs fail to link, naming the
# caller's range; matched ones link and run (link/range_check.cmake). Twice:
# with the default build's plain names as aliases, and as a compiler without
# aliases builds them (functions that pass the call on).
foreach(build "tamsel_v03;" "tamsel_v03_forwarding;.forwarding")
  list(POP_FRONT build library suffix)
  add_test(NAME tests/compact/RangeMismatchFailsToLink${suffix}
           COMMAND ${CMAKE_COMMAND} -DCC=${CMAKE_C_COMPILER} "-DFLAGS=${CMAKE_C_FLAGS}"
                   -DINCLUDE=${PROJECT_SOURCE_DIR}/compact -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/link/range_caller.c
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/range_check${suffix} -DLIB_3_3=$<TARGET_FILE:${library}>
                   -DLIB_1_10=$<TARGET_FILE:tamsel_v01-10> -DLIB_1_40=$<TARGET_FILE:tamsel_v01-40>
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/link/range_check.cmake)
endforeach()
