# SPDX-License-Identifier: MIT
# A caller and a library built for different version ranges must not link,
# and the link error must name the range the caller was built for; the same
# caller links and runs with a library of its own range. A caller that
# declares the plain names itself (a binding) links with the default build
# alone.
#
# cmake -DCC=<C compiler> "-DFLAGS=<C flags>" -DINCLUDE=<dir of tamsel.h>
#       -DSOURCE=<range_caller.c> -DWORK=<dir>
#       -DLIB_3_3=<lib> -DLIB_1_10=<lib> -DLIB_1_40=<lib> -P range_check.cmake
foreach(var CC INCLUDE SOURCE WORK LIB_3_3 LIB_1_10 LIB_1_40)
  if(NOT ${var})
    message(FATAL_ERROR "range_check.cmake: ${var} not set")
  endif()
endforeach()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
file(MAKE_DIRECTORY ${WORK})
set(failed FALSE)

# check(<name> <caller range: min_max or binding> <library range> <expected>):
# expected is "runs" or the symbol the link error must name.
function(check name caller library expected)
  if(caller STREQUAL binding)
    set(defines -DAS_BINDING)
  elseif(caller STREQUAL default)
    set(defines "")
  else()
    string(REPLACE "_" ";" range ${caller})
    list(GET range 0 min)
    list(GET range 1 max)
    set(defines -DQRCODE_MIN_VERSION=${min} -DQRCODE_MAX_VERSION=${max})
  endif()
  set(program ${WORK}/${name})
  execute_process(COMMAND ${CC} ${flags} -std=c99 -Wall -Wextra -Wpedantic -Werror ${defines}
                          -I${INCLUDE} ${SOURCE} ${LIB_${library}} -o ${program}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL runs)
    if(NOT status EQUAL 0)
      message(STATUS "FAIL ${name}: does not build:\n${out}")
      set(failed TRUE PARENT_SCOPE)
      return()
    endif()
    execute_process(COMMAND ${program}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      message(STATUS "FAIL ${name}: runs, but fails: ${out}")
      set(failed TRUE PARENT_SCOPE)
    else()
      message(STATUS "ok ${name}: links and runs: ${out}")
    endif()
  elseif(status EQUAL 0)
    message(STATUS "FAIL ${name}: links, and would write past its buffers")
    set(failed TRUE PARENT_SCOPE)
  elseif(NOT out MATCHES "undefined[^\n]*${expected}")
    message(STATUS "FAIL ${name}: fails to build, but not by naming ${expected}:\n${out}")
    set(failed TRUE PARENT_SCOPE)
  else()
    string(REGEX MATCH "[^\n]*undefined[^\n]*${expected}[^\n]*" line "${out}")
    message(STATUS "ok ${name}: refused at link time: ${line}")
  endif()
endfunction()

check(default-caller-v01-40-library default 1_40 qrcode_init[A-Za-z]*_for_versions_3_to_3)
check(v01-40-caller-default-library 1_40 3_3 qrcode_init[A-Za-z]*_for_versions_1_to_40)
check(v01-10-caller-v01-40-library 1_10 1_40 qrcode_init[A-Za-z]*_for_versions_1_to_10)
check(v01-40-caller-v01-10-library 1_40 1_10 qrcode_init[A-Za-z]*_for_versions_1_to_40)
check(binding-v01-40-library binding 1_40 qrcode_init[A-Za-z]*)
check(default-caller-default-library default 3_3 runs)
check(v01-40-caller-v01-40-library 1_40 1_40 runs)
check(v01-10-caller-v01-10-library 1_10 1_10 runs)
check(binding-default-library binding 3_3 runs)
if(failed)
  message(FATAL_ERROR "a range check failed")
endif()
