/* SPDX-License-Identifier: MIT */
/*
 * The run-time helpers that an 8051 build with --stack-auto --xstack calls
 * and for which Debian's SDCC ships no library of that calling convention:
 * built with the same flags, they take their arguments as the callers pass
 * them. Shifts, adds and compares only, so that none calls a helper itself.
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Products modulo the width: the signed ones are the unsigned ones' bits. */
int _mulint(int x, int y) {
    unsigned int a = (unsigned int)x, b = (unsigned int)y, r = 0;
    while (b != 0u) {
        if (b & 1u) r += a;
        a <<= 1;
        b >>= 1;
    }
    return (int)r;
}

long _mullong(long x, long y) {
    unsigned long a = (unsigned long)x, b = (unsigned long)y, r = 0;
    while (b != 0u) {
        if (b & 1u) r += a;
        a <<= 1;
        b >>= 1;
    }
    return (long)r;
}

/* Restoring division: the quotient, and the remainder through rem. */
static unsigned long divide(unsigned long n, unsigned long d, unsigned long *rem) {
    unsigned long q = 0, r = 0;
    uint8_t i;
    for (i = 0; i < 32u; ++i) {
        r = (r << 1) | (n >> 31);
        n <<= 1;
        q <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1u;
        }
    }
    *rem = r;
    return q;
}

unsigned long _divulong(unsigned long a, unsigned long b) {
    unsigned long r;
    return divide(a, b, &r);
}

unsigned long _modulong(unsigned long a, unsigned long b) {
    unsigned long r;
    (void)divide(a, b, &r);
    return r;
}

unsigned int _divuint(unsigned int a, unsigned int b) {
    unsigned long r;
    return (unsigned int)divide(a, b, &r);
}

unsigned int _moduint(unsigned int a, unsigned int b) {
    unsigned long r;
    (void)divide(a, b, &r);
    return (unsigned int)r;
}

int _divsint(int a, int b) {
    unsigned long r;
    unsigned int ua = a < 0 ? 0u - (unsigned int)a : (unsigned int)a;
    unsigned int ub = b < 0 ? 0u - (unsigned int)b : (unsigned int)b;
    unsigned int q = (unsigned int)divide(ua, ub, &r);
    return (a < 0) != (b < 0) ? (int)(0u - q) : (int)q;
}

/* As string.h declares it for this port. */
#ifdef __SDCC_BROKEN_STRING_FUNCTIONS
void *memset(void *s, unsigned char c, size_t n) {
#else
void *memset(void *s, int c, size_t n) {
#endif
    unsigned char *p = (unsigned char *)s;
    while (n != 0u) {
        *p++ = (unsigned char)c;
        --n;
    }
    return s;
}

void *memmove(void *to, const void *from, size_t n) {
    unsigned char *d = (unsigned char *)to;
    const unsigned char *s = (const unsigned char *)from;
    if (d < s) {
        while (n != 0u) {
            *d++ = *s++;
            --n;
        }
    } else {
        while (n != 0u) {
            --n;
            d[n] = s[n];
        }
    }
    return to;
}

size_t strlen(const char *s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

unsigned char _sdcc_external_startup(void) { return 0; }
