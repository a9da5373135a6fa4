/*
 * ATmega328P harness for the compact encoder. Encodes every case of cases.h
 * and reports over USART0 (2 Mbit/s at 16 MHz), one line per item:
 *
 *   QR-AVR cases=<n>
 *   CAL overhead=<n> delay=<n> measured=<n>   Timer1 read-out check
 *   C <case> rc=<r> version=<v> size=<s> ecc=<e> mode=<m> mask=<k> modules=<grid|other>
 *   G <case> <the 106 grid bytes in upper-case hex>
 *   T <case> cycles=<n> stack=<n>
 *   END
 *
 * The host twin (host.cpp) prints the C and G lines the same way.
 *
 * Each case is encoded three times: twice with interrupts off over a stack
 * painted with two different bytes (the deeper of the two overwritten
 * depths is the peak, so a call that happens to store the paint byte cannot
 * hide), and once timed by Timer1 at the CPU clock with overflow counting.
 * The timed run is the one whose record and grid are reported.
 */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <string.h>

#include "cases.h"
#include "qrcode.h"

/* The caller's memory, kept out of the stack so that the stack figure is the
 * encoder's alone. */
static QRCode record;
static uint8_t grid[106];
static char text[HARNESS_TEXT_CAPACITY];

static volatile uint16_t timerOverflows;

ISR(TIMER1_OVF_vect) { timerOverflows = timerOverflows + 1; }

/* First byte above .data, .bss and .noinit: the bottom of the free RAM. */
extern uint8_t __heap_start;

static void uartInit() {
    UCSR0A = _BV(U2X0);
    UBRR0 = 0;
    UCSR0B = _BV(TXEN0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
}

static void put(char c) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}

static void putText(const char *s) {
    while (*s) put(*s++);
}

static void putUnsigned(uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do {
        digits[n++] = (char)('0' + (uint8_t)(v % 10u));
        v /= 10u;
    } while (v != 0u);
    while (n != 0u) put(digits[--n]);
}

static void putField(const char *name, uint32_t v) {
    put(' ');
    putText(name);
    put('=');
    putUnsigned(v);
}

static void putHexByte(uint8_t v) {
    static const char HEX[] = "0123456789ABCDEF";
    put(HEX[v >> 4]);
    put(HEX[v & 0x0Fu]);
}

static void timerInit() {
    TCCR1A = 0;
    TCCR1B = _BV(CS10); /* normal mode, prescaler 1: one count per CPU cycle */
    TIMSK1 = _BV(TOIE1);
}

/* Cycles since Timer1 started, counting an overflow that is pending but not
 * yet serviced. */
static uint32_t cyclesNow() {
    uint8_t sreg = SREG;
    cli();
    uint16_t low = TCNT1;
    uint16_t high = timerOverflows;
    if ((TIFR1 & _BV(TOV1)) && low < 0x8000u) ++high;
    SREG = sreg;
    return ((uint32_t)high << 16) | low;
}

static void scramble() {
    /* The encoder must not depend on what the caller's memory held. */
    memset(&record, 0xEE, sizeof record);
    memset(grid, 0x5A, sizeof grid);
}

/*
 * Bytes of stack one qrcode_initText call takes, return address included.
 * Paints from the bottom of free RAM up to and including the byte SP points
 * at (the next free one), calls, and finds the lowest byte no longer holding
 * the paint. noinline keeps this frame fixed, so nothing is pushed between
 * the SP read and the call. Returns 0xFFFF if the whole painted area was used.
 */
static uint16_t __attribute__((noinline)) stackDepth(uint8_t ecc, uint8_t paint) {
    uint8_t *bottom = &__heap_start;
    uint8_t *top = (uint8_t *)SP;
    for (uint8_t *p = bottom; p <= top; ++p) *p = paint;
    qrcode_initText(&record, grid, QRCODE_FIXED_VERSION, ecc, text);
    uint8_t *p = bottom;
    while (p <= top && *p == paint) ++p;
    if (p == bottom) return 0xFFFFu;
    return (uint16_t)(top - p + 1);
}

int main() {
    uartInit();
    timerInit();
    sei();

    putText("QR-AVR");
    putField("cases", HARNESS_CASE_COUNT);
    put('\n');

    /* Read-out check: the cost of the two reads themselves, then a known
     * delay that spans several overflows. */
    uint32_t t0 = cyclesNow();
    uint32_t t1 = cyclesNow();
    uint32_t overhead = t1 - t0;
    t0 = cyclesNow();
    __builtin_avr_delay_cycles(1000000UL);
    t1 = cyclesNow();
    putText("CAL");
    putField("overhead", overhead);
    putField("delay", 1000000UL);
    putField("measured", t1 - t0 - overhead);
    put('\n');

    for (uint8_t i = 0; i < HARNESS_CASE_COUNT; ++i) {
        const HarnessCase &c = HARNESS_CASES[i];
        harnessMakeText(c, text);

        cli();
        scramble();
        uint16_t depth = stackDepth(c.ecc, 0xA5u);
        scramble();
        uint16_t depth2 = stackDepth(c.ecc, 0x5Au);
        sei();
        if (depth2 > depth) depth = depth2;

        scramble();
        t0 = cyclesNow();
        int8_t rc = qrcode_initText(&record, grid, QRCODE_FIXED_VERSION, c.ecc, text);
        t1 = cyclesNow();
        uint32_t cycles = t1 - t0 - overhead;

        put('C');
        put(' ');
        putUnsigned(i);
        putText(" rc=");
        if (rc < 0) put('-');
        putUnsigned((uint8_t)(rc < 0 ? -rc : rc));
        putField("version", record.version);
        putField("size", record.size);
        putField("ecc", record.ecc);
        putField("mode", record.mode);
        putField("mask", record.mask);
        putText(record.modules == grid ? " modules=grid" : " modules=other");
        put('\n');

        put('G');
        put(' ');
        putUnsigned(i);
        put(' ');
        for (uint8_t b = 0; b < sizeof grid; ++b) putHexByte(grid[b]);
        put('\n');

        put('T');
        put(' ');
        putUnsigned(i);
        putField("cycles", cycles);
        putField("stack", depth);
        put('\n');
    }
    putText("END\n");

    /* Sleeping with interrupts off ends the simulation. */
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
