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
set(failed "")

# check(<caller range: min_max, default or binding> <library range> <expected>):
# expected is "runs" or the symbol the link error must name.
function(check caller library expected)
  set(defines "")
  if(caller STREQUAL binding)
    set(defines -DAS_BINDING)
  elseif(caller MATCHES "^([0-9]+)_([0-9]+)$")
    set(defines -DQRCODE_MIN_VERSION=${CMAKE_MATCH_1} -DQRCODE_MAX_VERSION=${CMAKE_MATCH_2})
  endif()
  set(name ${caller}-caller-${library}-library)
  execute_process(COMMAND ${CC} ${flags} -std=c99 -Wall -Wextra -Wpedantic -Werror ${defines}
                          -I${INCLUDE} ${SOURCE} ${LIB_${library}} -o ${WORK}/${name}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL runs AND status EQUAL 0)
    execute_process(COMMAND ${WORK}/${name} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(verdict "runs, but fails: ${out}")
    set(ok "links and runs: ${out}")
  elseif(expected STREQUAL runs)
    set(verdict "does not build:\n${out}")
  elseif(status EQUAL 0)
    set(status 1)
    set(verdict "links, and would write past its buffers")
  elseif(out MATCHES "[^\n]*undefined[^\n]*${expected}[^\n]*")
    set(status 0)
    set(ok "refused at link time: ${CMAKE_MATCH_0}")
  else()
    set(verdict "fails to build, but not by naming ${expected}:\n${out}")
  endif()
  if(status EQUAL 0)
    message(STATUS "ok ${name}: ${ok}")
  else()
    message(STATUS "FAIL ${name}: ${verdict}")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

check(default 1_40 qrcode_init[A-Za-z]*_for_versions_3_to_3)
check(1_40 3_3 qrcode_init[A-Za-z]*_for_versions_1_to_40)
check(1_10 1_40 qrcode_init[A-Za-z]*_for_versions_1_to_10)
check(1_40 1_10 qrcode_init[A-Za-z]*_for_versions_1_to_40)
check(binding 1_40 qrcode_init[A-Za-z]*)
check(default 3_3 runs)
check(1_40 1_40 runs)
check(1_10 1_10 runs)
check(binding 3_3 runs)
if(failed)
  message(FATAL_ERROR "a range check failed")
endif()
