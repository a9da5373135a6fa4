# SPDX-License-Identifier: MIT
# The device options and tools; the simulated ones OFF unless asked (scripts/test-all.sh).
qr_with(QR_WITH_AVR ON "Cross-build the compact encoder for the ATmega328P and test it in simavr"
        "gcc-avr, avr-libc and simavr" QR_AVR_GXX=avr-g++ QR_AVR_GCC=avr-gcc QR_AVR_LD=avr-ld
        QR_AVR_SIZE=avr-size QR_SIMAVR=simavr)
qr_with(QR_WITH_ARDUINO ON "Build the Arduino library's example for the Uno and run it in simavr"
        "arduino-builder, arduino-core-avr and simavr" QR_ARDUINO_BUILDER=arduino-builder
        QR_ARDUINO_CTAGS=arduino-ctags QR_SIMAVR=simavr)
qr_with(QR_WITH_CORTEX_M ON "Cross-compile the compact encoder for Cortex-M0 and M4, check its flash"
        "gcc-arm-none-eabi and libnewlib-arm-none-eabi" QR_ARM_GCC=arm-none-eabi-gcc
        QR_ARM_LD=arm-none-eabi-ld QR_ARM_SIZE=arm-none-eabi-size)
qr_with(QR_WITH_QEMU_ARM OFF "Run the compact encoder on Cortex-M0 and M4 in QEMU"
        "gcc-arm-none-eabi, libnewlib-arm-none-eabi and qemu-system-arm" QR_ARM_GCC=arm-none-eabi-gcc
        QR_ARM_SIZE=arm-none-eabi-size QR_QEMU_ARM=qemu-system-arm)
qr_with(QR_WITH_RISCV OFF "Run the compact encoder on rv32imc and rv32ec in QEMU"
        "gcc-riscv64-unknown-elf, picolibc-riscv64-unknown-elf and qemu-system-misc"
        QR_RISCV_GCC=riscv64-unknown-elf-gcc QR_RISCV_SIZE=riscv64-unknown-elf-size
        QR_QEMU_RISCV32=qemu-system-riscv32)
qr_with(QR_WITH_SDCC OFF "Build the compact encoder with SDCC for the STM8 and 8051, run them in ucsim"
        "sdcc and sdcc-ucsim" QR_SDCC=sdcc QR_SSTM8=sstm8 QR_S51=s51)
qr_with(QR_WITH_XTENSA OFF "Cross-compile the compact encoder for the ESP8266, check its flash"
        "gcc-xtensa-lx106" QR_XTENSA_GCC=xtensa-lx106-elf-gcc QR_XTENSA_SIZE=xtensa-lx106-elf-size)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/targets)
# qr_device_test(<family>/<name> [NO_PLANT] FLASH <n> [STACK <n>] [COUNT <n>] ARGS <arg>...):
# if QR_WITH_<FAMILY>, <family>/test.sh, its figures kept for docs/TARGETS.md;
# unless NO_PLANT, .../planted flips a grid byte and passes if that is caught.
function(qr_device_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PLANT" "FLASH;STACK;COUNT" "ARGS")
  string(MAKE_C_IDENTIFIER ${name} id)
  string(REGEX REPLACE "/.*" "" family ${name})
  string(MAKE_C_IDENTIFIER ${family} option)
  string(TOUPPER ${option} option)
  if(NOT QR_WITH_${option})
    return()
  endif()
  set(run ${QR_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/${family}/test.sh ${arg_ARGS})
  add_test(NAME tests/devices/${name}
           COMMAND ${CMAKE_COMMAND} -E env QR_DEV_FLASH_BUDGET=${arg_FLASH} QR_DEV_STACK_BUDGET=${arg_STACK}
                   QR_DEV_COUNT_BUDGET=${arg_COUNT} QR_DEV_FIGURES=${CMAKE_BINARY_DIR}/targets/${id}.txt ${run})
  set_tests_properties(tests/devices/${name} PROPERTIES TIMEOUT 300 FIXTURES_SETUP qr_targets)
  if(NOT arg_NO_PLANT)
    add_test(NAME tests/devices/${name}/planted COMMAND ${CMAKE_COMMAND} -E env QR_DEVICE_PLANT=1 ${run})
    set_tests_properties(tests/devices/${name}/planted PROPERTIES TIMEOUT 300)
  endif()
endfunction()
# qr_measured(<name> <build> <linker> <entry>...): <name>.o, what a firmware calling these links.
function(qr_measured name build linker)
  get_target_property(object ${build} TAMSEL_OBJECT)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  list(TRANSFORM ARGN PREPEND -u)
  add_custom_command(OUTPUT ${out} VERBATIM DEPENDS ${object} ${build}
                     COMMAND ${linker} -r --gc-sections ${ARGN} ${object} -o ${out})
  add_custom_target(qr_measured_${name} ALL DEPENDS ${out})
endfunction()
