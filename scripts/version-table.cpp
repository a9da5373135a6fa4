// SPDX-License-Identifier: MIT
// Prints the README's table of all 40 versions: side, grid buffer bytes, the
// stack one call needs in a build for that version, and the largest text of
// each mode per level (digits / alphanumeric characters / bytes), from the
// reference encoder's capacity functions.
//
// Reads "<version> <stack bytes>" lines on standard input (version-table.sh
// measures them); a version without a line shows "?".
#include <cstdio>
#include <map>

#include "facts.hpp"
#include "tamsel.h"

int main() {
    std::map<int, long> stack;
    int version = 0;
    long bytes = 0;
    while (std::scanf("%d %ld", &version, &bytes) == 2) stack[version] = bytes;

    std::printf("| version | side | grid buffer (bytes) | stack of one call (bytes) | LOW | MEDIUM | "
                "QUARTILE | HIGH |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int v = 1; v <= 40; v++) {
        std::printf("| %d | %d | %d | ", v, QRCODE_SIZE(v), QRCODE_BUFFER_SIZE(v));
        if (stack.count(v))
            std::printf("%ld |", stack[v]);
        else
            std::printf("? |");
        for (int level = 0; level < 4; level++) {
            for (int m = 0; m < 3; m++)
                std::printf("%s%ld", m == 0 ? " " : " / ", qrtest::capacity(m, v, level));
            std::printf(" |");
        }
        std::printf("\n");
    }
    return 0;
}
