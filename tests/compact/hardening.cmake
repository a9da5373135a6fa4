# SPDX-License-Identifier: MIT
# Hardening checks of the compact encoder: no heap, no writable static data,
# a bounded stack, reentrancy, and refusal of hostile input.
find_package(Threads REQUIRED)

add_executable(compact_no_heap_test ${CMAKE_CURRENT_LIST_DIR}/no_heap_test.cpp)
target_link_libraries(compact_no_heap_test PRIVATE qrcode_compact GTest::gtest_main)
gtest_discover_tests(compact_no_heap_test TEST_PREFIX compact.)

add_executable(compact_hostile_test ${CMAKE_CURRENT_LIST_DIR}/hostile_test.cpp)
target_link_libraries(compact_hostile_test PRIVATE qrcode_compact GTest::gtest_main)
gtest_discover_tests(compact_hostile_test TEST_PREFIX compact.)

add_executable(compact_threads_test ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp)
target_link_libraries(compact_threads_test PRIVATE qrcode_compact GTest::gtest_main
                                                   Threads::Threads)
gtest_discover_tests(compact_threads_test TEST_PREFIX compact.)

# A second object of the encoder, built as the library is (C++11, no
# exceptions, no RTTI) but at a pinned -O2 and free of any instrumentation the
# build adds globally, with the compiler's stack figures and call graph beside
# it. It feeds the stack budget and, in instrumented builds, the static data
# check. qr_compact_probe(<target> [definitions...]) makes one such object,
# for the default range or, with definitions, for another.
set_source_files_properties(${PROJECT_SOURCE_DIR}/compact/tamsel.c PROPERTIES LANGUAGE CXX)
set(qr_call_graph FALSE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(qr_call_graph TRUE)
endif()
function(qr_compact_probe target)
  add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/compact/tamsel.c)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/compact)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES CXX_STANDARD 11 CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -O2 -fno-exceptions -fno-rtti -fno-sanitize=all
                                           -fstack-usage)
  if(qr_call_graph)
    target_compile_options(${target} PRIVATE -fcallgraph-info=su)
  endif()
endfunction()
qr_compact_probe(qrcode_compact_probe)
# The widest range: stack arrays are sized by QRCODE_MAX_VERSION, and a call
# at 40 must fit an 8 KB RTOS task.
qr_compact_probe(qrcode_compact_probe_v01_40 QRCODE_MIN_VERSION=1 QRCODE_MAX_VERSION=40)

# When the budget was set the deepest chain took 648 bytes from
# qrcode_initText (600 from qrcode_initBytes) with gcc 12 for x86-64; the
# budget leaves room for compiler drift, not for another buffer.
set(QR_COMPACT_STACK_BUDGET 768 CACHE STRING
    "Most stack bytes the compact encoder may use along its deepest call chain (64-bit gcc, -O2)")
set(QR_COMPACT_STACK_BUDGET_V40 8192 CACHE STRING
    "The same at QRCODE_MIN_VERSION=1, QRCODE_MAX_VERSION=40")
# The entry points by their link names, which carry the range (tamsel.h).
if(qr_call_graph)
  add_executable(compact_stack_usage ${CMAKE_CURRENT_LIST_DIR}/stack_usage_test.cpp)
  add_test(NAME compact.StackBudget
           COMMAND compact_stack_usage $<TARGET_OBJECTS:qrcode_compact_probe>
                   ${QR_COMPACT_STACK_BUDGET} qrcode_initBytes_for_versions_3_to_3
                   qrcode_initText_for_versions_3_to_3)
  add_test(NAME compact.StackBudget.v01-40
           COMMAND compact_stack_usage $<TARGET_OBJECTS:qrcode_compact_probe_v01_40>
                   ${QR_COMPACT_STACK_BUDGET_V40} qrcode_initBytes_for_versions_1_to_40
                   qrcode_initText_for_versions_1_to_40)
else()
  message(STATUS "compact.StackBudget needs gcc 12 or later (-fcallgraph-info); skipped")
endif()

# scripts/version-table.sh: a one-version probe for every version, listed with
# their objects for the script, which reads each one's stack figure.
option(QR_VERSION_TABLE "Build the per-version stack probes of scripts/version-table.sh" OFF)
if(QR_VERSION_TABLE AND qr_call_graph)
  set(qr_probe_list "")
  add_custom_target(qr_version_table_inputs)
  add_dependencies(qr_version_table_inputs compact_stack_usage qr_version_table)
  foreach(v RANGE 1 40)
    qr_compact_probe(qrcode_compact_probe_v${v} QRCODE_MIN_VERSION=${v} QRCODE_MAX_VERSION=${v})
    add_dependencies(qr_version_table_inputs qrcode_compact_probe_v${v})
    string(APPEND qr_probe_list "${v} $<TARGET_OBJECTS:qrcode_compact_probe_v${v}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/version-table-probes.txt CONTENT "${qr_probe_list}")
endif()

# Instrumented builds add counters and metadata of their own to every object,
# so there the uninstrumented probe stands in for the library's object.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize|--coverage|-fprofile")
  set(qr_static_data_objects $<TARGET_OBJECTS:qrcode_compact_probe>)
else()
  set(qr_static_data_objects $<TARGET_OBJECTS:qrcode_compact>)
endif()
find_program(QR_READELF NAMES ${CMAKE_READELF} readelf)
if(QR_READELF)
  add_test(NAME compact.NoWritableStaticData
           COMMAND ${CMAKE_COMMAND} -DREADELF=${QR_READELF}
                   "-DOBJECTS=${qr_static_data_objects}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/static_data_test.cmake)
else()
  message(STATUS "compact.NoWritableStaticData needs readelf; skipped")
endif()
