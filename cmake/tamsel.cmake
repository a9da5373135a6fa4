# SPDX-License-Identifier: MIT
# TAMSEL_VERSION (and _MAJOR, _MINOR, _PATCH) from the macros of
# compact/tamsel.h, the one place the library's version is written, and
# tamsel_build(), the one recipe that compiles tamsel.c.
include_guard(GLOBAL)
get_filename_component(tamsel_source_dir ${CMAKE_CURRENT_LIST_DIR}/../compact ABSOLUTE)

file(STRINGS ${tamsel_source_dir}/tamsel.h tamsel_version_lines
     REGEX "^#define TAMSEL_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+$")
foreach(part MAJOR MINOR PATCH)
  if(NOT tamsel_version_lines MATCHES "#define TAMSEL_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "compact/tamsel.h defines no TAMSEL_VERSION_${part}")
  endif()
  set(TAMSEL_VERSION_${part} ${CMAKE_MATCH_1})
endforeach()
set(TAMSEL_VERSION ${TAMSEL_VERSION_MAJOR}.${TAMSEL_VERSION_MINOR}.${TAMSEL_VERSION_PATCH})

# tamsel_build(<name> [MIN <v>] [MAX <v>] [LANES <bits>] [C99] [OBJECT]
#              [COMPILER <program> [TEST]] [OPTIONS <flag>...])
#
# Compiles tamsel.c for the versions MIN to MAX (3 and 3 unless given), with
# QRCODE_LANE_BITS set to LANES if given, as C++11 without exceptions or RTTI
# (as this project ships it) or, with C99, as C99. OPTIONS go on the compile
# line last.
# - By the host compiler: a static library <name> (an object library with
#   OBJECT) whose range reaches every user as compile definitions.
# - With COMPILER (a cross or second compiler): the object <name>.o in the
#   current binary folder, made at build time by the target <name>, whose
#   TAMSEL_OBJECT property names the file; with TEST, the compile is the CTest
#   test <name> instead, so that a warning under -Werror fails that test alone.
function(tamsel_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "C99;OBJECT;TEST" "MIN;MAX;LANES;COMPILER" "OPTIONS")
  foreach(bound MIN MAX)
    if(NOT DEFINED arg_${bound})
      set(arg_${bound} 3)
    endif()
  endforeach()
  set(range QRCODE_MIN_VERSION=${arg_MIN} QRCODE_MAX_VERSION=${arg_MAX})
  set(lanes "")
  if(DEFINED arg_LANES)
    set(lanes QRCODE_LANE_BITS=${arg_LANES})
  endif()

  if(arg_COMPILER)
    if(arg_C99)
      set(language -x c -std=c99)
    else()
      set(language -x c++ -std=c++11 -fno-exceptions -fno-rtti)
    endif()
    string(MAKE_C_IDENTIFIER ${name} file)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${file}.o)
    list(TRANSFORM range PREPEND -D)
    list(TRANSFORM lanes PREPEND -D)
    set(command ${arg_COMPILER} ${language} ${range} ${lanes} ${arg_OPTIONS}
                -I${tamsel_source_dir} -c ${tamsel_source_dir}/tamsel.c -o ${object})
    if(arg_TEST)
      add_test(NAME ${name} COMMAND ${command})
    else()
      add_custom_command(OUTPUT ${object} COMMAND ${command} VERBATIM
                         DEPENDS ${tamsel_source_dir}/tamsel.c ${tamsel_source_dir}/tamsel.h)
      add_custom_target(${name} ALL DEPENDS ${object})
      set_target_properties(${name} PROPERTIES TAMSEL_OBJECT ${object})
    endif()
    return()
  endif()

  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  endif()
  if(arg_C99)
    add_library(${name} ${kind} ${tamsel_source_dir}/tamsel.c ${tamsel_source_dir}/tamsel.h)
    set_target_properties(${name} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  else()
    # The language of a source is a property of the folder, not of a target:
    # C++ builds compile a one-line file that includes tamsel.c.
    set(wrapper ${CMAKE_BINARY_DIR}/tamsel-c++11/tamsel.cpp)
    file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${tamsel_source_dir}/tamsel.c\"\n")
    add_library(${name} ${kind} ${wrapper} ${tamsel_source_dir}/tamsel.h)
    set_target_properties(${name} PROPERTIES CXX_STANDARD 11 CXX_EXTENSIONS OFF)
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  endif()
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${tamsel_source_dir}>)
  target_compile_definitions(${name} PUBLIC ${range} PRIVATE ${lanes})
  target_compile_options(${name} PRIVATE ${arg_OPTIONS})
endfunction()
