/* SPDX-License-Identifier: MIT */
/*
 * The SDCC port of the device firmware, for ucsim's sstm8 and s51: output
 * and the end through ucsim's simulator interface (a byte in memory that
 * takes commands). The counter: on the STM8, TIM2 at the CPU clock divided
 * by 2^PORT_TIMER_SHIFT (the test chooses it so that 16 bits span a symbol,
 * and fails near the wrap), with no interrupt; on the 8051, Timer 0 at one
 * count a machine cycle (12 clocks) with an overflow interrupt, whose few
 * cycles every 65,536 the counts include.
 */
#include <stdint.h>

#include "port.h"

#if defined(__SDCC_mcs51)
#include <8051.h>
#define SIMIF (*(volatile __xdata uint8_t *)0xFFFFu)

static volatile uint16_t overflows;

void port_timer0(void) __interrupt(1) { overflows = overflows + 1u; }

void port_init(void) {
    TMOD = 0x01u; /* timer 0: 16 bits, counting machine cycles */
    ET0 = 1;
    EA = 1;
    TR0 = 1;
}

uint32_t port_count(void) {
    uint8_t high, low;
    uint16_t wraps;
    EA = 0;
    high = TH0;
    low = TL0;
    if (TH0 != high) { /* the low byte carried between the reads */
        high = TH0;
        low = TL0;
    }
    wraps = overflows;
    if (TF0 && high < 0x80u) ++wraps; /* overflowed, not yet serviced */
    EA = 1;
    return ((uint32_t)wraps << 16) | ((uint16_t)high << 8) | low;
}

/*
 * Built with --stack-auto --xstack, the 8051 keeps return addresses on its
 * stack in internal RAM and locals on a stack in the first page of xdata
 * (spx its pointer): both grow up to the end of their 256 bytes, and both
 * are painted above where they stand.
 */
extern __data unsigned char spx;
static uint8_t baseSp, baseSpx;

void port_paint(uint8_t paint) {
    uint16_t a;
    baseSp = SP;
    baseSpx = spx;
    for (a = (uint16_t)baseSp + 8u; a <= 0xFFu; ++a) *(volatile __idata uint8_t *)(uint8_t)a = paint;
    for (a = (uint16_t)baseSpx + 8u; a <= 0xFFu; ++a) *(volatile __pdata uint8_t *)(uint8_t)a = paint;
}

/* The bytes used of both stacks; 0xFFFFFFFF if either reached its end. */
uint32_t port_painted(uint8_t paint) {
    uint8_t a = 0xFFu, b = 0xFFu;
    if (*(volatile __idata uint8_t *)a != paint || *(volatile __pdata uint8_t *)b != paint) return 0xFFFFFFFFu;
    while (a > baseSp && *(volatile __idata uint8_t *)a == paint) --a;
    while (b > baseSpx && *(volatile __pdata uint8_t *)b == paint) --b;
    return (uint32_t)(a - baseSp) + (uint32_t)(b - baseSpx);
}
#else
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
#endif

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
