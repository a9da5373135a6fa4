/* SPDX-License-Identifier: MIT */
/*
 * The Cortex-M port of the device firmware, for QEMU's microbit (M0) and
 * mps2-an386 (M4): output by semihosting, a line at a time; the counter is
 * SysTick on the processor clock, which under -icount advances by a fixed
 * number of instructions a count (the test checks it against port_loop).
 */
#include <stdint.h>
#include <string.h>

#include "port.h"

#define SYST_CSR (*(volatile uint32_t *)0xE000E010u)
#define SYST_RVR (*(volatile uint32_t *)0xE000E014u)
#define SYST_CVR (*(volatile uint32_t *)0xE000E018u)

extern uint8_t _sidata[], _sdata[], _edata[], _sbss[], _ebss[], _estack[];
int main(void);

static uint32_t semihost(uint32_t op, const void *arg) {
    register uint32_t r0 __asm__("r0") = op;
    register const void *r1 __asm__("r1") = arg;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

static char line[128];
static uint32_t used;

void port_put(char c) {
    line[used++] = c;
    if (c == '\n' || used == sizeof line - 1u) {
        line[used] = '\0';
        (void)semihost(0x04u, line); /* SYS_WRITE0 */
        used = 0;
    }
}

void port_end(void) {
    for (;;) (void)semihost(0x18u, (const void *)0x20026u); /* SYS_EXIT, application exit */
}

void port_init(void) {
    SYST_RVR = 0xFFFFFFu;
    SYST_CVR = 0u;
    SYST_CSR = 5u; /* enabled, processor clock, no interrupt */
}

uint32_t port_count(void) { return 0xFFFFFFu - SYST_CVR; }

void port_loop(uint32_t n) {
    /* Two instructions an iteration; GCC writes Thumb-1 code in the divided
     * syntax, where a low register's sub sets the flags. */
#if __ARM_ARCH_ISA_THUMB == 1
    __asm__ volatile("1: sub %0, #1\n\tbne 1b" : "+l"(n) : : "cc");
#else
    __asm__ volatile("1: subs %0, %0, #1\n\tbne 1b" : "+l"(n) : : "cc");
#endif
}

uint8_t *port_stack_limit(void) { return _ebss; }

uint8_t *port_sp(void) {
    uint8_t *sp;
    __asm__ volatile("mov %0, sp" : "=r"(sp));
    return sp;
}

void resetHandler(void) {
    memcpy(_sdata, _sidata, (size_t)(_edata - _sdata));
    memset(_sbss, 0, (size_t)(_ebss - _sbss));
    (void)main();
    port_end();
}

/* The initial stack pointer and the reset vector; the rest stays unused. */
__asm__(".section .vectors, \"a\"\n\t.word _estack\n\t.word resetHandler\n\t.text");
