# SPDX-License-Identifier: MIT
# Fails when an object of the compact encoder has writable static data (an
# allocated, writable section with bytes: .data, .bss, .init_array, ...), which
# a microcontroller keeps in RAM and whose writes would make the encoder
# non-reentrant; given budgets, one per object, when its flash (text and
# data) exceeds its budget.
#
# cmake -DREADELF=<readelf> "-DOBJECTS=<object;...>" ["-DBUDGETS=<label>=<bytes>;..."]
#       -P object_test.cmake
if(NOT READELF OR NOT OBJECTS)
  message(FATAL_ERROR "usage: cmake -DREADELF=<readelf> -DOBJECTS=<object;...> [-DBUDGETS=...] -P object_test.cmake")
endif()
set(failed FALSE)
foreach(object budget IN ZIP_LISTS OBJECTS BUDGETS)
  execute_process(COMMAND ${READELF} -S -W ${object} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  string(REPLACE "\n" ";" lines "${table}")
  set(flash 0)
  set(writable 0)
  set(sections 0)
  foreach(line IN LISTS lines)
    # [Nr] Name Type Address Off Size ES Flg ...
    if(line MATCHES "^ *\\[ *[0-9]+\\] +([^ ]+) +([A-Z_0-9]+) +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) +[0-9a-f]+ +([A-Z]*) ")
      set(name ${CMAKE_MATCH_1})
      set(type ${CMAKE_MATCH_2})
      set(flags "${CMAKE_MATCH_4}")
      math(EXPR bytes "0x${CMAKE_MATCH_3}")
      math(EXPR sections "${sections} + 1")
      if(flags MATCHES "A" AND NOT type STREQUAL "NOBITS")
        math(EXPR flash "${flash} + ${bytes}")
      endif()
      if(flags MATCHES "A" AND flags MATCHES "W" AND bytes GREATER 0)
        message(STATUS "FAIL: ${object}: section ${name} holds ${bytes} bytes of writable static data")
        math(EXPR writable "${writable} + ${bytes}")
        set(failed TRUE)
      endif()
    endif()
  endforeach()
  if(NOT rc EQUAL 0 OR sections EQUAL 0)
    message(FATAL_ERROR "no section table read from ${object}")
  endif()
  message(STATUS "${object}: flash ${flash} bytes, writable static data ${writable} bytes")
  if(budget MATCHES "^(.+)=([0-9]+)$")
    message(STATUS "${CMAKE_MATCH_1}: flash ${flash} bytes, budget ${CMAKE_MATCH_2}")
    if(flash GREATER CMAKE_MATCH_2)
      message(STATUS "FAIL: ${CMAKE_MATCH_1}: flash ${flash} bytes exceeds its budget")
      set(failed TRUE)
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "object check failed")
endif()
