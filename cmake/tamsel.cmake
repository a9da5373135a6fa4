# SPDX-License-Identifier: MIT
# TAMSEL_VERSION from the macros of compact/tamsel.h, where alone it is
# written, and tamsel_build(), the one recipe that compiles tamsel.c.
include_guard(GLOBAL)
get_filename_component(tamsel_source_dir ${CMAKE_CURRENT_LIST_DIR}/../compact ABSOLUTE)
file(STRINGS ${tamsel_source_dir}/tamsel.h tamsel_version REGEX "^#define TAMSEL_VERSION_STRING ")
if(NOT tamsel_version MATCHES "\"([0-9]+\\.[0-9]+\\.[0-9]+)\"")
  message(FATAL_ERROR "compact/tamsel.h defines no TAMSEL_VERSION_STRING")
endif()
set(TAMSEL_VERSION ${CMAKE_MATCH_1})

# tamsel_build(<name> [MIN <v>] [MAX <v>] [PROFILE <name>] [FEATURES] [C99] [OBJECT]
#              [COMPILER <program> [TEST]] [OPTIONS <flag>...])
# Compiles tamsel.c for versions MIN to MAX (3 to 3 unless given), in the
# profile QRCODE_PROFILE_<PROFILE> (PORTABLE, 8BIT or HOST, in either case;
# the target's own choice unless given), with QRCODE_FEATURES=1 if FEATURES,
# as C99 or else as C++11 without exceptions or RTTI, OPTIONS last. The host
# compiler makes the static library <name> (an object library with OBJECT),
# whose range and features reach its users, the range in its properties
# TAMSEL_MIN and TAMSEL_MAX. COMPILER makes <name>.o in the current binary
# folder instead, by the target <name> (its property TAMSEL_OBJECT names the
# file) or, with TEST, by the test <name>.
function(tamsel_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FEATURES;C99;OBJECT;TEST" "MIN;MAX;PROFILE;COMPILER" "OPTIONS")
  foreach(bound MIN MAX)
    if(NOT DEFINED arg_${bound})
      set(arg_${bound} 3)
    endif()
  endforeach()
  set(defines QRCODE_MIN_VERSION=${arg_MIN} QRCODE_MAX_VERSION=${arg_MAX})
  if(arg_FEATURES)
    list(APPEND defines QRCODE_FEATURES=1)
  endif()
  set(profile "")
  if(DEFINED arg_PROFILE)
    string(TOUPPER QRCODE_PROFILE=QRCODE_PROFILE_${arg_PROFILE} profile)
  endif()
  set(source ${tamsel_source_dir}/tamsel.c)
  if(arg_COMPILER)
    set(language -x c++ -std=c++11 -fno-exceptions -fno-rtti)
    if(arg_C99)
      set(language -x c -std=c99)
    endif()
    string(MAKE_C_IDENTIFIER ${name} object)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${object}.o)
    list(TRANSFORM defines PREPEND -D)
    list(TRANSFORM profile PREPEND -D)
    set(command ${arg_COMPILER} ${language} ${defines} ${profile} ${arg_OPTIONS} -I${tamsel_source_dir}
                -c ${source} -o ${object})
    if(arg_TEST)
      add_test(NAME ${name} COMMAND ${command})
    else()
      add_custom_command(OUTPUT ${object} COMMAND ${command} VERBATIM
                         DEPENDS ${source} ${tamsel_source_dir}/tamsel.h)
      add_custom_target(${name} ALL DEPENDS ${object})
      set_target_properties(${name} PROPERTIES TAMSEL_OBJECT ${object})
    endif()
    return()
  endif()
  if(NOT arg_C99)
    # A source's language is a property of its folder, not of a target: the
    # C++ builds compile a one-line file that includes tamsel.c.
    set(source ${CMAKE_BINARY_DIR}/tamsel-c++11/tamsel.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${tamsel_source_dir}/tamsel.c\"\n")
  endif()
  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  endif()
  add_library(${name} ${kind} ${source} ${tamsel_source_dir}/tamsel.h)
  set_target_properties(${name} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF CXX_STANDARD 11
                                           CXX_EXTENSIONS OFF TAMSEL_MIN ${arg_MIN} TAMSEL_MAX ${arg_MAX})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${tamsel_source_dir}>)
  target_compile_definitions(${name} PUBLIC ${defines} PRIVATE ${profile})
  target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>" ${arg_OPTIONS})
endfunction()
