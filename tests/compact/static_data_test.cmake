# SPDX-License-Identifier: MIT
# Fails when an object file has writable static data: any section that is
# allocated and writable (.data, .bss, .tdata, .tbss, .init_array,
# .data.rel.ro, ...) with a non-zero size. A microcontroller would have to
# place such a section in RAM, and code that writes it is not reentrant.
#
# cmake -DREADELF=<readelf> -DOBJECTS=<obj;...> -P static_data_test.cmake
if(NOT READELF OR NOT OBJECTS)
  message(FATAL_ERROR "usage: cmake -DREADELF=<readelf> -DOBJECTS=<objects> -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()

set(failed FALSE)
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${READELF} -S -W ${object}
                  OUTPUT_VARIABLE table RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${object}: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  set(sections 0)
  foreach(line IN LISTS lines)
    # [Nr] Name Type Address Off Size ES Flg ...
    if(line MATCHES "^ *\\[ *[0-9]+\\] +([^ ]+) +([A-Za-z_0-9]+) +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) +[0-9a-f]+ +([A-Za-z]*) ")
      set(name "${CMAKE_MATCH_1}")
      set(size "${CMAKE_MATCH_3}")
      set(flags "${CMAKE_MATCH_4}")
      math(EXPR sections "${sections} + 1")
      math(EXPR bytes "0x${size}")
      if(flags MATCHES "W" AND flags MATCHES "A" AND bytes GREATER 0)
        message(STATUS "FAIL: ${object}: section ${name} holds ${bytes} bytes of writable static data")
        set(failed TRUE)
      endif()
    endif()
  endforeach()
  if(sections EQUAL 0)
    message(FATAL_ERROR "no section table read from ${object}")
  endif()
  message(STATUS "${object}: ${sections} sections checked")
endforeach()
if(failed)
  message(FATAL_ERROR "writable static data found")
endif()
