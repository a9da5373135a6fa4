/* SPDX-License-Identifier: MIT */
/*
 * What the shared device firmware (firmware.c) needs of a target: a line of
 * output, an end, a free-running counter of instructions or cycles, work of
 * a known count for the counter's check, and the stack's extent for painting.
 * Each target folder has a port.c with these.
 */
#ifndef DEVICE_PORT_H
#define DEVICE_PORT_H

#include <stdint.h>

void port_init(void);
void port_put(char c);
/* Ends the run (the simulator stops); never returns. */
void port_end(void);
/* The counter's value; differences are taken modulo PORT_COUNT_MASK + 1. */
uint32_t port_count(void);
/* Runs a loop of n iterations (n >= 1): exactly 2 * n instructions where
 * the port counts instructions. */
void port_loop(uint32_t n);
/* The lowest byte the stack may reach, and the current stack pointer (the
 * stack grows down from it). A port whose stacks differ defines
 * PORT_OWN_PAINT and paints them itself: port_paint paints below where the
 * stack stands, port_painted gives the bytes a call took since. */
#ifdef PORT_OWN_PAINT
void port_paint(uint8_t paint);
uint32_t port_painted(uint8_t paint);
#else
uint8_t *port_stack_limit(void);
uint8_t *port_sp(void);
#endif
#if defined(__SDCC_mcs51)
/* SDCC builds an interrupt's vector only where main's file declares it. */
void port_timer0(void) __interrupt(1);
#endif

#endif
