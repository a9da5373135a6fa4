# SPDX-License-Identifier: MIT
# The queries and the UTF-8 marker at 3, 1-40 and 7-12 (version information, count widths).
foreach(build "v03;" "v01-40;v01-40." "v07-12;v07-12.")
  list(POP_FRONT build range prefix)
  string(REPLACE "-" "_" suffix ${range})
  qr_gtest(compact_queries_test_${suffix} "${prefix}" queries_test.cpp tamsel_${range} qrcode_reference)
  qr_gtest(compact_utf8_test_${suffix} "${prefix}" utf8_test.cpp tamsel_${range} qrcode_reference
           $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
  target_compile_definitions(compact_utf8_test_${suffix} PRIVATE $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
endforeach()
# A caller links with its own range alone, else fails naming it; a binding, with the default's.
separate_arguments(c_flags UNIX_COMMAND "${CMAKE_C_FLAGS}")
foreach(check "default;v01-40;_for_versions_3_to_3" "v01-40;v03;_for_versions_1_to_40"
              "v01-10;v01-40;_for_versions_1_to_10" "v01-40;v01-10;_for_versions_1_to_40"
              "binding;v01-40;" "v01-40;v03_forwarding;_for_versions_1_to_40" "default;v03;runs"
              "v01-40;v01-40;runs" "v01-10;v01-10;runs" "binding;v03;runs" "default;v03_forwarding;runs"
              "binding;v03_forwarding;runs")
  list(POP_FRONT check caller library expected)
  set(defines "")
  if(caller STREQUAL binding)
    set(defines -DAS_BINDING)
  elseif(NOT caller STREQUAL default)
    get_target_property(min tamsel_${caller} TAMSEL_MIN)
    get_target_property(max tamsel_${caller} TAMSEL_MAX)
    set(defines -DQRCODE_MIN_VERSION=${min} -DQRCODE_MAX_VERSION=${max})
  endif()
  set(name tests/compact/RangeMismatchFailsToLink.${caller}-caller.${library}-library)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/range-${caller}-${library})
  set(build ${CMAKE_C_COMPILER} ${c_flags} -std=c99 -Wall -Wextra -Wpedantic -Werror ${defines}
            -I${PROJECT_SOURCE_DIR}/compact ${CMAKE_CURRENT_SOURCE_DIR}/link/range_caller.c
            $<TARGET_FILE:tamsel_${library}> -o ${program})
  if(expected STREQUAL runs)
    add_test(NAME ${name} COMMAND ${QR_BASH} -c "\"$@\" && ${program}" build ${build})
  else()
    # The pass expression stands for the status: a link that succeeds prints nothing.
    add_test(NAME ${name} COMMAND ${build})
    set_tests_properties(${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "undefined reference to .qrcode_init[A-Za-z]*${expected}[^A-Za-z0-9_]")
  endif()
endforeach()
