# SPDX-License-Identifier: MIT
# Prints the flash and static RAM of each Cortex-M object of the compact
# encoder and fails when flash (text + data) exceeds the core's budget or the
# object has any writable static data.
#
# cmake -DSIZE=<arm-none-eabi-size> "-DBUDGETS=cortex-m0=<bytes>;..." "-DOBJECTS=<object>;..."
#       -P flash-test.cmake        (one object per budget, in the same order)
if(NOT SIZE OR NOT BUDGETS OR NOT OBJECTS)
  message(FATAL_ERROR "usage: cmake -DSIZE=... -DBUDGETS=... -DOBJECTS=... -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()

set(failed FALSE)
foreach(entry object IN ZIP_LISTS BUDGETS OBJECTS)
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 cpu)
  list(GET entry 1 budget)
  execute_process(COMMAND ${SIZE} ${object} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  # Berkeley format: a header line, then "text data bss dec hex file".
  if(NOT rc EQUAL 0 OR NOT table MATCHES "\n *([0-9]+)[ \t]+([0-9]+)[ \t]+([0-9]+)")
    message(FATAL_ERROR "${SIZE} failed on ${object}")
  endif()
  set(text ${CMAKE_MATCH_1})
  set(data ${CMAKE_MATCH_2})
  set(bss ${CMAKE_MATCH_3})
  math(EXPR flash "${text} + ${data}")
  message(STATUS "${cpu}: flash ${flash} bytes (text ${text} + data ${data}; budget ${budget}), "
                 "static RAM ${data} + ${bss} bytes")
  if(flash GREATER budget)
    message(SEND_ERROR "${cpu}: flash ${flash} bytes exceeds the budget of ${budget}")
    set(failed TRUE)
  endif()
  if(NOT data EQUAL 0 OR NOT bss EQUAL 0)
    message(SEND_ERROR "${cpu}: ${data} + ${bss} bytes of writable static data")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Cortex-M flash check failed")
endif()
