# SPDX-License-Identifier: MIT
# Every build of tamsel.c the suite makes, one tamsel_build() each (the recipe
# is in cmake/tamsel.cmake): its range, lane width, language, compiler and
# flags. Two more live outside: the library itself (compact/) and tamsel_v03,
# the version-3 build of run-tests and of most tests (the root).
# The test folders use these by target name; CONTRIBUTING.md says how to add one.

# C++11, as the library ships. Every one-version range: tamsel_v01 to tamsel_v40.
foreach(v RANGE 1 40)
  string(REGEX REPLACE "^(.)$" "0\\1" vv ${v})
  if(NOT v EQUAL 3)
    tamsel_build(tamsel_v${vv} MIN ${v} MAX ${v})
  endif()
endforeach()
# Short ranges at both ends, the range of the README's examples and the widest.
tamsel_build(tamsel_v01-04 MIN 1 MAX 4)
tamsel_build(tamsel_v05-10 MIN 5 MAX 10)
tamsel_build(tamsel_v01-10 MIN 1 MAX 10)
tamsel_build(tamsel_v01-40 MIN 1 MAX 40)
# The mask scoring at the lane widths this host does not take by default
# (32; the ATmega328P takes 8).
tamsel_build(tamsel_v03_lane8 LANES 8)
foreach(lanes 8 16 64)
  tamsel_build(tamsel_v01-40_lane${lanes} MIN 1 MAX 40 LANES ${lanes})
endforeach()

# C99, as a C-only project builds it, warning-free under the strict set. gcc's
# sanitizers rewrite expressions before its conversion warnings see them and
# draw false ones: instrumented builds leave the strict set to plain builds.
set(qr_strict -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)
set(qr_c99_options ${qr_strict})
if(CMAKE_C_FLAGS MATCHES "-fsanitize")
  set(qr_c99_options "")
endif()
tamsel_build(tamsel_c99_v03 C99 OPTIONS ${qr_c99_options})
tamsel_build(tamsel_c99_v01-10 MIN 1 MAX 10 C99 OPTIONS ${qr_c99_options})
tamsel_build(tamsel_c99_v01-40 MIN 1 MAX 40 C99 OPTIONS ${qr_c99_options})

# Stack probes: objects at a pinned -O2, free of any instrumentation the build
# adds, with gcc's frame figures and call graph beside them (gcc 12 and later).
set(qr_probe OBJECT OPTIONS -O2 -fno-sanitize=all -fstack-usage)
set(qr_call_graph OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(qr_call_graph ON)
  list(APPEND qr_probe -fcallgraph-info=su)
endif()
tamsel_build(tamsel_probe_v03 ${qr_probe})
tamsel_build(tamsel_probe_v01-40 MIN 1 MAX 40 ${qr_probe})
# scripts/version-table.sh: a probe for every one-version range.
option(QR_VERSION_TABLE "Build the per-version stack probes of scripts/version-table.sh" OFF)
if(QR_VERSION_TABLE)
  foreach(v RANGE 1 40)
    tamsel_build(tamsel_probe_v${v} MIN ${v} MAX ${v} ${qr_probe})
  endforeach()
endif()

# Strict-warning compiles with the other compilers a user may have, at the
# default range and at 1-40; each compile is a test.
find_program(QR_CLANG clang)
find_program(QR_CLANGXX clang++)
find_program(QR_AVR_GCC avr-gcc)
find_program(QR_AVR_GXX avr-g++)
function(qr_strict name compiler)
  if(NOT compiler)
    message(STATUS "tests/compact/warnings.${name}: no compiler found; skipped")
    return()
  endif()
  tamsel_build(tests/compact/warnings.${name}.v03 COMPILER ${compiler} TEST ${ARGN})
  tamsel_build(tests/compact/warnings.${name}.v01-40 MIN 1 MAX 40 COMPILER ${compiler} TEST ${ARGN})
endfunction()
qr_strict(gcc-c++11 ${CMAKE_CXX_COMPILER} OPTIONS -O2 ${qr_strict})
qr_strict(clang-c99 "${QR_CLANG}" C99 OPTIONS -O2 ${qr_strict})
qr_strict(clang-c++11 "${QR_CLANGXX}" OPTIONS -O2 ${qr_strict})
foreach(lanes 8 16 64)
  qr_strict(gcc-c++11-lane${lanes} ${CMAKE_CXX_COMPILER} LANES ${lanes} OPTIONS -O2 ${qr_strict})
  qr_strict(clang-c99-lane${lanes} "${QR_CLANG}" C99 LANES ${lanes} OPTIONS -O2 ${qr_strict})
endforeach()
qr_strict(avr-gcc-c99 "${QR_AVR_GCC}" C99 OPTIONS -mmcu=atmega328p -Os ${qr_strict})
qr_strict(avr-g++-c++11 "${QR_AVR_GXX}" OPTIONS -mmcu=atmega328p -Os ${qr_strict})

# The devices: the flags a firmware build would use, any warning an error.
if(QR_WITH_AVR)
  set(qr_avr -mmcu=atmega328p -Os -Wall -Wextra -Wpedantic -Werror)
  tamsel_build(tamsel_avr_v03 COMPILER ${QR_AVR_GXX} OPTIONS ${qr_avr})
  tamsel_build(tamsel_avr_v09 MIN 9 MAX 9 COMPILER ${QR_AVR_GXX} OPTIONS ${qr_avr})
endif()
if(QR_WITH_CORTEX_M)
  foreach(cpu cortex-m0 cortex-m4)
    tamsel_build(tamsel_${cpu} C99 COMPILER ${QR_ARM_GCC}
                 OPTIONS -mcpu=${cpu} -mthumb -Os -Wall -Wextra -Wpedantic -Werror)
  endforeach()
endif()

# libFuzzer: instrumented for coverage, so that the fuzzer steers by what
# happens inside the encoder.
if(qr_libfuzzer)
  tamsel_build(tamsel_fuzz OBJECT OPTIONS -fsanitize=fuzzer-no-link ${qr_sanitizers})
endif()
