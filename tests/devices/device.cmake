# SPDX-License-Identifier: MIT
# qr_device_test(<name> <script> [NO_PLANT] FLASH <bytes> STACK <bytes> COUNT <n> ARGS <argument>...):
# the simulated-device test tests/devices/<name>, which runs <script>
# (beside the caller) with these budgets and keeps its figures for
# docs/TARGETS.md, and unless NO_PLANT (a second build of a target already
# proven) tests/devices/<name>/planted, the same run with one grid byte
# flipped on the device, which passes only if the comparison fails.
function(qr_device_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_PLANT" "FLASH;STACK;COUNT" "ARGS")
  string(MAKE_C_IDENTIFIER ${name} id)
  set(run ${QR_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_ARGS})
  add_test(NAME tests/devices/${name}
           COMMAND ${CMAKE_COMMAND} -E env QR_DEV_FLASH_BUDGET=${arg_FLASH} QR_DEV_STACK_BUDGET=${arg_STACK}
                   QR_DEV_COUNT_BUDGET=${arg_COUNT} QR_DEV_FIGURES=${CMAKE_BINARY_DIR}/targets/${id}.txt ${run})
  set_tests_properties(tests/devices/${name} PROPERTIES TIMEOUT 300 FIXTURES_SETUP qr_targets)
  if(NOT arg_NO_PLANT)
    add_test(NAME tests/devices/${name}/planted COMMAND ${CMAKE_COMMAND} -E env QR_DEVICE_PLANT=1 ${run})
    set_tests_properties(tests/devices/${name}/planted PROPERTIES TIMEOUT 300)
  endif()
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/targets)

# docs/TARGETS.md's table is the one the device tests' figures make
# (scripts/targets-table.py): a figure that drifts fails here until the
# table is written anew. Only where every device family is built.
if(QR_WITH_AVR AND QR_WITH_QEMU_ARM AND QR_WITH_RISCV AND QR_WITH_SDCC AND QR_WITH_XTENSA)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME tests/devices/targets_table
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/targets-table.py ${CMAKE_BINARY_DIR}/targets
                   --check ${PROJECT_SOURCE_DIR}/docs/TARGETS.md)
  set_tests_properties(tests/devices/targets_table PROPERTIES FIXTURES_REQUIRED qr_targets)
endif()
