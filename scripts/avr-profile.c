/* SPDX-License-Identifier: MIT */
/* Cycles by program counter over a whole simavr run of an ATmega328P
 * firmware, for scripts/avr-profile.sh: "<byte address hex> <cycles>" a line.
 *
 *   avr-profile FIRMWARE_ELF OUTPUT
 */
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <stdio.h>

static uint64_t cycles[1u << 15]; /* one per 16-bit word of the 32 KB flash */

int main(int argc, char **argv) {
    elf_firmware_t firmware = {0};
    avr_t *avr;
    FILE *out;
    unsigned word;
    if (argc != 3) {
        fprintf(stderr, "usage: %s firmware.elf output\n", argv[0]);
        return 2;
    }
    if (elf_read_firmware(argv[1], &firmware) != 0 || (avr = avr_make_mcu_by_name("atmega328p")) == NULL) {
        fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[1]);
        return 1;
    }
    avr_init(avr);
    avr->frequency = 16000000;
    avr_load_firmware(avr, &firmware);
    for (;;) {
        uint32_t pc = avr->pc;
        avr_cycle_count_t before = avr->cycle;
        int state = avr_run(avr);
        cycles[(pc >> 1) & ((1u << 15) - 1u)] += avr->cycle - before;
        /* The harness ends asleep with interrupts off. */
        if (state == cpu_Done || state == cpu_Crashed || (avr->state == cpu_Sleeping && !avr->sreg[S_I])) {
            break;
        }
    }
    if ((out = fopen(argv[2], "w")) == NULL) {
        return 1;
    }
    for (word = 0; word < (1u << 15); word++) {
        if (cycles[word] != 0) {
            fprintf(out, "%x %llu\n", word * 2u, (unsigned long long)cycles[word]);
        }
    }
    return fclose(out) == 0 ? 0 : 1;
}
