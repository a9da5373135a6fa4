# SPDX-License-Identifier: MIT
# Every build of tamsel.c the suite makes but the library (compact/) and
# tamsel_v03 (the root), by tamsel_build(); CONTRIBUTING.md says how to add
# one. QR_PROFILES (tamsel.h) is the one list every test folder asks: each
# profile is built at the default range and at 1-40, plain and with
# QRCODE_FEATURES, whatever this host's own choice, which the builds without
# PROFILE take as a user's would. QR_SWEEPS: the builds tests/compact holds
# to the reference, version by version.
set(QR_PROFILES portable 8bit host)
set(QR_SWEEPS qrcode_compact tamsel_v03)
# C++11 as the library ships: every one-version range, short ranges at both
# ends, the README's example range and the widest.
foreach(v RANGE 1 40)
  string(REGEX REPLACE "^(.)$" "0\\1" vv ${v})
  if(NOT v EQUAL 3)
    tamsel_build(tamsel_v${vv} MIN ${v} MAX ${v})
    list(APPEND QR_SWEEPS tamsel_v${vv})
  endif()
endforeach()
tamsel_build(tamsel_v01-04 MIN 1 MAX 4)
tamsel_build(tamsel_v05-10 MIN 5 MAX 10)
tamsel_build(tamsel_v01-10 MIN 1 MAX 10)
tamsel_build(tamsel_v01-40 MIN 1 MAX 40)
tamsel_build(tamsel_v07-12 MIN 7 MAX 12)
list(APPEND QR_SWEEPS tamsel_v01-04 tamsel_v05-10 tamsel_v01-10 tamsel_v01-40)
# The default range as a compiler without aliases builds its plain names.
tamsel_build(tamsel_v03_forwarding OPTIONS -U__ELF__)
foreach(profile IN LISTS QR_PROFILES)
  tamsel_build(tamsel_v03_${profile} PROFILE ${profile})
  tamsel_build(tamsel_v01-40_${profile} MIN 1 MAX 40 PROFILE ${profile})
  tamsel_build(tamsel_features_v01-40_${profile} MIN 1 MAX 40 PROFILE ${profile} FEATURES)
  list(APPEND QR_SWEEPS tamsel_v01-40_${profile})
endforeach()
tamsel_build(tamsel_features_v03 FEATURES)

# C99 as a C-only project builds it, warning-free under the strict set but
# where instrumented: gcc's sanitizers draw false conversion warnings.
set(qr_strict -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)
set(qr_c99 C99 OPTIONS ${qr_strict})
if(CMAKE_C_FLAGS MATCHES "-fsanitize")
  set(qr_c99 C99)
endif()
tamsel_build(tamsel_c99_v03 ${qr_c99})
tamsel_build(tamsel_c99_v01-10 MIN 1 MAX 10 ${qr_c99})
tamsel_build(tamsel_c99_v01-40 MIN 1 MAX 40 ${qr_c99})
list(APPEND QR_SWEEPS tamsel_c99_v01-10 tamsel_c99_v01-40)

# Stack probes: objects at a pinned -O2, free of the build's instrumentation,
# with gcc's frame figures and call graph (gcc 12 and later) beside them.
set(qr_probe OBJECT OPTIONS -O2 -fno-sanitize=all -fomit-frame-pointer -fstack-usage)
set(qr_call_graph OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(qr_call_graph ON)
  list(APPEND qr_probe -fcallgraph-info=su)
endif()
tamsel_build(tamsel_probe_v03 ${qr_probe})
tamsel_build(tamsel_probe_v01-10 MIN 1 MAX 10 ${qr_probe})
tamsel_build(tamsel_probe_v01-40 MIN 1 MAX 40 ${qr_probe})
option(QR_VERSION_TABLE "Build the per-version stack probes of scripts/version-table.sh" OFF)
if(QR_VERSION_TABLE)
  foreach(v RANGE 1 40)
    tamsel_build(tamsel_probe_v${v} MIN ${v} MAX ${v} ${qr_probe})
  endforeach()
endif()

# Strict-warning compiles, each a test, at the default range and at 1-40, by
# the compilers a user may have, in the host's own profile and in each.
find_program(QR_CLANG clang)
find_program(QR_CLANGXX clang++)
function(qr_strict name compiler)
  if(NOT compiler)
    message(STATUS "tests/compact/warnings.${name}: compiler not found; skipped")
    return()
  endif()
  tamsel_build(tests/compact/warnings.${name}.v03 COMPILER ${compiler} TEST ${ARGN})
  tamsel_build(tests/compact/warnings.${name}.v01-40 MIN 1 MAX 40 COMPILER ${compiler} TEST ${ARGN})
endfunction()
foreach(profile "" ${QR_PROFILES})
  set(tag "")
  if(profile)
    set(tag -${profile})
    set(profile PROFILE ${profile})
  endif()
  qr_strict(gcc-c++11${tag} ${CMAKE_CXX_COMPILER} ${profile} OPTIONS -O2 ${qr_strict})
  qr_strict(clang-c99${tag} "${QR_CLANG}" C99 ${profile} OPTIONS -O2 ${qr_strict})
endforeach()
qr_strict(clang-c++11 "${QR_CLANGXX}" OPTIONS -O2 ${qr_strict})
qr_strict(avr-gcc-c99 "${QR_AVR_GCC}" C99 OPTIONS -mmcu=atmega328p -Os ${qr_strict})
qr_strict(avr-g++-c++11 "${QR_AVR_GXX}" OPTIONS -mmcu=atmega328p -Os ${qr_strict})

# The devices, with a firmware build's flags; -g (which changes no code) for
# scripts/avr-profile.sh. Version 23: the largest a 2 KB ATmega328P holds
# with a 100-byte text.
set(QR_AVR_LARGEST_VERSION 23)
set(qr_firmware -Os -Wall -Wextra -Wpedantic -Werror -ffunction-sections -fdata-sections)
set(qr_avr COMPILER ${QR_AVR_GXX} OPTIONS -mmcu=atmega328p -g ${qr_firmware})
if(QR_WITH_AVR)
  foreach(v 3 9 ${QR_AVR_LARGEST_VERSION})
    string(REGEX REPLACE "^(.)$" "0\\1" vv ${v})
    tamsel_build(tamsel_avr_v${vv} MIN ${v} MAX ${v} ${qr_avr})
  endforeach()
  tamsel_build(tamsel_avr_v01-40 MIN 1 MAX 40 ${qr_avr})
  tamsel_build(tamsel_avr_features_v03 FEATURES ${qr_avr})
endif()
if(QR_WITH_CORTEX_M)
  foreach(cpu cortex-m0 cortex-m4)
    tamsel_build(tamsel_${cpu} C99 COMPILER ${QR_ARM_GCC} OPTIONS -mcpu=${cpu} -mthumb ${qr_firmware})
  endforeach()
endif()
# libFuzzer steers by the coverage of what happens inside the encoder.
if(qr_libfuzzer)
  tamsel_build(tamsel_fuzz OBJECT OPTIONS -fsanitize=fuzzer-no-link ${qr_sanitizers})
endif()
