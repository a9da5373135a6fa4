// SPDX-License-Identifier: MIT
/*
 * ATmega328P harness for the compact encoder. Encodes every case of cases.h
 * and reports over USART0 (2 Mbit/s at 16 MHz), one line per item:
 *
 *   QR-AVR cases=<n>
 *   CAL delay=<n> timer=<n> interrupts=<n>   (three lines)
 *   C <case> rc=<r> version=<v> size=<s> ecc=<e> mode=<m> mask=<k> modules=<grid|other>
 *   G <case> <up to 100 grid bytes in upper-case hex>   (as many lines as the
 *                                                       QRCODE_MAX_BUFFER_SIZE bytes take)
 *   T <case> timer=<n> interrupts=<n> stack=<n> free=<n>
 * and at version 3, after the cases, the drawings of drawing.h:
 *   S fit=<scale that fits 128 x 64>
 *   D <drawing> rc=<r>                     TD <drawing> timer=<n> interrupts=<n>
 *   F <up to 100 framebuffer bytes in hex>  (as many lines as its 1,024 bytes take)
 *   R <row> rc=<r> <its bytes in hex>       TR <row> timer=<n> interrupts=<n>
 *   SD stack=<n>                           (peak stack of the first drawing)
 *   L <check> rc=<r> want=<w> sum=<frame>  (the checks at the size limits)
 *   END
 *
 * (simavr cuts its UART lines at 256 characters, hence the grid in pieces.)
 * timer is the Timer1 count across one call of a work function through
 * timeWork, and interrupts the number of overflow interrupts serviced
 * meanwhile, whose own cycles the count includes. stack is the peak stack of
 * one call; free is the RAM that no run of the case touched, between the end
 * of .data and .bss and the deepest byte written, the timed run with its
 * interrupts and its own frames included: what is left of the 2 KB. The CAL
 * lines time work of known length (nothing, then two delays), from which the
 * test derives the fixed cost of timeWork and of one interrupt, and checks
 * that the timer counts CPU cycles exactly.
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
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <string.h>

#include "cases.h"
#include "drawing.h"
#include "tamsel.h"

/* The caller's memory, kept out of the stack so that the stack figure is the
 * encoder's alone. */
static QRCode record;
static uint8_t grid[QRCODE_MAX_BUFFER_SIZE];
static char text[HARNESS_TEXT_CAPACITY];
#if QRCODE_FIXED_VERSION == 3
static uint8_t frame[HARNESS_FRAME_BYTES];
static uint8_t line[HARNESS_ROW_BYTES];
#endif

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

/* Text kept in flash (PSTR). */
static void putText(const char *s) {
    for (char c; (c = (char)pgm_read_byte(s)) != '\0'; ++s) put(c);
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
    static const char HEX[] PROGMEM = "0123456789ABCDEF";
    put((char)pgm_read_byte(HEX + (v >> 4)));
    put((char)pgm_read_byte(HEX + (v & 0x0Fu)));
}

static void timerInit() {
    TCCR1A = 0;
    TCCR1B = _BV(CS10); /* normal mode, prescaler 1: one count per CPU cycle */
    TIMSK1 = _BV(TOIE1);
}

struct Stamp {
    uint32_t cycles;   /* since Timer1 started */
    uint16_t serviced; /* overflow interrupts run so far */
};

/* An overflow that is pending but not yet serviced counts in cycles, not in
 * serviced: its interrupt will run later. */
static inline Stamp stampNow() {
    uint8_t sreg = SREG;
    cli();
    uint16_t low = TCNT1;
    uint16_t serviced = timerOverflows;
    uint16_t high = serviced;
    if ((TIFR1 & _BV(TOV1)) && low < 0x8000u) ++high;
    SREG = sreg;
    Stamp s = {((uint32_t)high << 16) | low, serviced};
    return s;
}

typedef void (*Work)(uint8_t);

/* One measuring frame for every piece of work, so that the cycles between
 * the two timer reads differ only by what the work itself takes. */
static Stamp __attribute__((noinline)) timeWork(Work work, uint8_t arg) {
    Stamp start = stampNow();
    work(arg);
    Stamp end = stampNow();
    Stamp elapsed = {end.cycles - start.cycles, (uint16_t)(end.serviced - start.serviced)};
    return elapsed;
}

static void __attribute__((noinline)) noWork(uint8_t) {}
static void __attribute__((noinline)) delayOneMillion(uint8_t) { __builtin_avr_delay_cycles(1000000UL); }
static void __attribute__((noinline)) delayTwoMillion(uint8_t) { __builtin_avr_delay_cycles(2000000UL); }

static int8_t result;
#if QRCODE_FEATURES
static uint8_t caseOptions; /* the options of the case being encoded */
#else
#define caseOptions ((uint8_t)0)
#endif
static void __attribute__((noinline)) encode(uint8_t ecc) {
    result = harnessEncode(&record, grid, ecc, text, caseOptions);
}

static void putCalibration(uint32_t delay, Work work) {
    Stamp t = timeWork(work, 0);
    putText(PSTR("CAL"));
    putField(PSTR("delay"), delay);
    putField(PSTR("timer"), t.cycles);
    putField(PSTR("interrupts"), t.serviced);
    put('\n');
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
    harnessEncode(&record, grid, ecc, text, caseOptions);
    uint8_t *p = bottom;
    while (p <= top && *p == paint) ++p;
    if (p == bottom) return 0xFFFFu;
    return (uint16_t)(top - p + 1);
}

/* Bytes from the bottom of the free RAM up that still hold the paint. */
static uint16_t untouched(uint8_t paint) {
    uint8_t *bottom = &__heap_start;
    uint8_t *top = (uint8_t *)SP;
    uint8_t *p = bottom;
    while (p < top && *p == paint) ++p;
    return (uint16_t)(p - bottom);
}

#if QRCODE_FIXED_VERSION == 3
static void putSigned(int16_t v) {
    if (v < 0) put('-');
    putUnsigned(v < 0 ? (uint32_t)(-(int32_t)v) : (uint32_t)v);
}

static void putHexLines(char tag, const uint8_t *bytes, uint16_t count) {
    for (uint16_t b = 0; b < count; ++b) {
        if (b % 100u == 0u) {
            if (b != 0u) put('\n');
            put(tag);
            put(' ');
        }
        putHexByte(bytes[b]);
    }
    put('\n');
}

static void putTiming(const char *tag, uint8_t k, Stamp t) {
    putText(tag);
    put(' ');
    putUnsigned(k);
    putField(PSTR("timer"), t.cycles);
    putField(PSTR("interrupts"), t.serviced);
    put('\n');
}

static void putResult(char tag, uint8_t k, int8_t rc) {
    put(tag);
    put(' ');
    putUnsigned(k);
    putText(PSTR(" rc="));
    if (rc < 0) put('-');
    putUnsigned((uint8_t)(rc < 0 ? -rc : rc));
}

static void __attribute__((noinline)) drawOne(uint8_t k) { result = harnessDraw(&record, frame, k); }
static void __attribute__((noinline)) rowOne(uint8_t k) { result = harnessRow(&record, line, k); }

/* Bytes of stack the first drawing takes, measured as stackDepth does. */
static uint16_t __attribute__((noinline)) drawStackDepth(uint8_t paint) {
    uint8_t *bottom = &__heap_start;
    uint8_t *top = (uint8_t *)SP;
    for (uint8_t *p = bottom; p <= top; ++p) *p = paint;
    harnessDraw(&record, frame, 0);
    uint8_t *p = bottom;
    while (p <= top && *p == paint) ++p;
    if (p == bottom) return 0xFFFFu;
    return (uint16_t)(top - p + 1);
}

/* The drawings of drawing.h with the last case's record, each timed. */
static void putDrawings() {
    putText(PSTR("S"));
    putField(PSTR("fit"), qrcode_getScaleToFit(&record, HARNESS_FRAME_WIDTH, HARNESS_FRAME_HEIGHT,
                                               QRCODE_QUIET_ZONE));
    put('\n');

    cli();
    uint16_t depth = drawStackDepth(0xA5u);
    uint16_t depth2 = drawStackDepth(0x5Au);
    sei();
    if (depth2 > depth) depth = depth2;

    harnessFillFrame(frame);
    for (uint8_t k = 0; k < HARNESS_DRAWING_COUNT; ++k) {
        Stamp t = timeWork(drawOne, k);
        putResult('D', k, result);
        put('\n');
        putTiming(PSTR("TD"), k, t);
    }
    putHexLines('F', frame, sizeof frame);

    for (uint8_t k = 0; k < HARNESS_ROW_COUNT; ++k) {
        memset(line, 0xEE, sizeof line);
        Stamp t = timeWork(rowOne, k);
        putResult('R', k, result);
        put(' ');
        for (uint8_t b = 0; b < sizeof line; ++b) putHexByte(line[b]);
        put('\n');
        putTiming(PSTR("TR"), k, t);
    }
    putText(PSTR("SD"));
    putField(PSTR("stack"), depth);
    put('\n');

    harnessFillFrame(frame);
    for (uint8_t k = 0; k < HARNESS_LIMIT_COUNT; ++k) {
        int16_t want;
        int16_t rc = harnessLimit(&record, frame, line, k, &want);
        put('L');
        put(' ');
        putUnsigned(k);
        putText(PSTR(" rc="));
        putSigned(rc);
        putText(PSTR(" want="));
        putSigned(want);
        putField(PSTR("sum"), harnessFrameSum(frame));
        put('\n');
    }
}
#endif

int main() {
    uartInit();
    timerInit();
    sei();

    putText(PSTR("QR-AVR"));
    putField(PSTR("cases"), HARNESS_CASE_COUNT);
    put('\n');

    putCalibration(0, noWork);
    putCalibration(1000000UL, delayOneMillion);
    putCalibration(2000000UL, delayTwoMillion);

    for (uint8_t i = 0; i < HARNESS_CASE_COUNT; ++i) {
        const HarnessCase c = harnessCase(i);
#if QRCODE_FEATURES
        caseOptions = c.options;
#endif
        harnessMakeText(c, text);

        cli();
        scramble();
        uint16_t depth = stackDepth(c.ecc, 0xA5u);
        uint16_t free = untouched(0xA5u);
        scramble();
        uint16_t depth2 = stackDepth(c.ecc, 0x5Au);
        sei();
        if (depth2 > depth) depth = depth2;

        /* The timed run, with its interrupts, goes over the second paint. */
        scramble();
        Stamp t = timeWork(encode, c.ecc);
        int8_t rc = result;
        uint16_t free2 = untouched(0x5Au);
        if (free2 < free) free = free2;

        put('C');
        put(' ');
        putUnsigned(i);
        putText(PSTR(" rc="));
        if (rc < 0) put('-');
        putUnsigned((uint8_t)(rc < 0 ? -rc : rc));
        putField(PSTR("version"), record.version);
        putField(PSTR("size"), record.size);
        putField(PSTR("ecc"), record.ecc);
        putField(PSTR("mode"), record.mode);
        putField(PSTR("mask"), record.mask);
        putText(record.modules == grid ? PSTR(" modules=grid") : PSTR(" modules=other"));
        put('\n');

        for (uint16_t b = 0; b < sizeof grid; ++b) {
            if (b % 100u == 0u) {
                if (b != 0u) put('\n');
                put('G');
                put(' ');
                putUnsigned(i);
                put(' ');
            }
            putHexByte(grid[b]);
        }
        put('\n');

        put('T');
        put(' ');
        putUnsigned(i);
        putField(PSTR("timer"), t.cycles);
        putField(PSTR("interrupts"), t.serviced);
        putField(PSTR("stack"), depth);
        putField(PSTR("free"), free);
        put('\n');
    }
#if QRCODE_FIXED_VERSION == 3
    putDrawings();
#endif
    putText(PSTR("END\n"));

    /* Sleeping with interrupts off ends the simulation. */
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
