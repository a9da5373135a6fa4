/* SPDX-License-Identifier: MIT */
/*
 * The RISC-V port of the device firmware, for QEMU's virt machine: output on
 * its 16550 UART, the end through its test device, and minstret as the
 * counter, which under -icount counts retired instructions one for one.
 */
#include <stdint.h>
#include <string.h>

#include "port.h"

#define UART_THR (*(volatile uint8_t *)0x10000000u)
#define TEST_DEVICE (*(volatile uint32_t *)0x00100000u)

extern uint8_t _sidata[], _sdata[], _edata[], _sbss[], _ebss[];
int main(void);

void port_put(char c) { UART_THR = (uint8_t)c; }

void port_end(void) {
    for (;;) TEST_DEVICE = 0x5555u; /* power off */
}

void port_init(void) {}

uint32_t port_count(void) {
    uint32_t n;
    __asm__ volatile("csrr %0, minstret" : "=r"(n));
    return n;
}

void port_loop(uint32_t n) {
    __asm__ volatile("1: addi %0, %0, -1\n\tbnez %0, 1b" : "+r"(n));
}

uint8_t *port_stack_limit(void) { return _ebss; }

uint8_t *port_sp(void) {
    uint8_t *sp;
    __asm__ volatile("mv %0, sp" : "=r"(sp));
    return sp;
}

void resetHandler(void) {
    memcpy(_sdata, _sidata, (size_t)(_edata - _sdata));
    memset(_sbss, 0, (size_t)(_ebss - _sbss));
    (void)main();
    port_end();
}

/* Entry: the stack at the top of RAM, gp for the linker's relaxations. */
__asm__(".section .init, \"ax\"\n\t.globl _start\n_start:\n\t.option push\n\t.option norelax\n\t"
        "la gp, __global_pointer$\n\t.option pop\n\tla sp, _estack\n\tj resetHandler\n\t.text");
