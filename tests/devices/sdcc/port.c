/* SPDX-License-Identifier: MIT */
/*
 * The SDCC port of the device firmware, for ucsim's sstm8: output and the
 * end through ucsim's simulator interface (a byte in memory that takes
 * commands); the counter is TIM2 at the CPU clock divided by 2^PORT_TIMER_SHIFT
 * (the test chooses it so that 16 bits span a symbol, and fails near the
 * wrap), so no interrupt is needed.
 */
#include <stdint.h>

#include "port.h"

#define SIMIF (*(volatile uint8_t *)0x7FFFu)
#define TIM2_CR1 (*(volatile uint8_t *)0x5300u)
#define TIM2_EGR (*(volatile uint8_t *)0x5304u)
#define TIM2_CNTRH (*(volatile uint8_t *)0x530Au)
#define TIM2_CNTRL (*(volatile uint8_t *)0x530Bu)
#define TIM2_PSCR (*(volatile uint8_t *)0x530Cu)

void port_init(void) {
    TIM2_PSCR = PORT_TIMER_SHIFT;
    TIM2_EGR = 1u;  /* load the prescaler now */
    TIM2_CR1 = 1u;  /* count up over the whole 16 bits */
}

uint32_t port_count(void) {
    uint8_t high = TIM2_CNTRH; /* latches the low byte */
    return ((uint16_t)high << 8) | TIM2_CNTRL;
}

void port_put(char c) {
    SIMIF = 'w'; /* to the output file */
    SIMIF = (uint8_t)c;
}

void port_end(void) {
    for (;;) SIMIF = 's';
}

void port_loop(uint32_t n) {
    volatile uint32_t k = n;
    while (k != 0u) --k;
}

/* sstm8's STM8S208: 6 KB of RAM, the firmware's static data at its
 * bottom, then the linker's stack area, the stack at the top. */
uint8_t *port_stack_limit(void) __naked {
    __asm
        ldw x, #s_SSEG
        addw x, #l_SSEG
        ret
    __endasm;
}

uint8_t *port_sp(void) __naked {
    __asm
        ldw x, sp
        ret
    __endasm;
}
