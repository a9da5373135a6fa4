// SPDX-License-Identifier: MIT
// The stack one call of the default build takes on this host, measured by
// painting: the call runs on a stack of its own, filled with a pattern
// first, and the bytes whose pattern changed are the ones it used. Unlike a
// sum of the compiler's frame figures, this counts what the frames leave
// out: the 128-byte red zone below a leaf's stack pointer on x86-64, the
// return addresses, and whatever the C library's memset and strlen use.
//
//   compact_stack_paint <budget in bytes>
#include "tamsel.h"

#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kStackBytes = 64 * 1024;
constexpr unsigned char kPaint = 0xA5;

ucontext_t caller, callee;
const char *text;
int8_t result;

// The frame that calls the encoder, counted once: measure() subtracts what
// it and the context's start take with no call at all.
__attribute__((noinline)) void encode() {
    static QRCode qrcode;
    static uint8_t modules[QRCODE_MAX_BUFFER_SIZE];
    result = text == nullptr ? int8_t(0)
                             : qrcode_initText(&qrcode, modules, QRCODE_VERSION_AUTO,
                                               QRCODE_ECC_LOW, text);
}

// Bytes of the painted stack that a call of encode() changed.
std::size_t used(const char *input) {
    std::vector<unsigned char> stack(kStackBytes, kPaint);
    text = input;
    getcontext(&callee);
    callee.uc_stack.ss_sp = stack.data();
    callee.uc_stack.ss_size = stack.size();
    callee.uc_link = &caller;
    makecontext(&callee, encode, 0);
    swapcontext(&caller, &callee);
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == kPaint) untouched++;
    return stack.size() - untouched;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <budget in bytes>\n", argv[0]);
        return 2;
    }
    const std::size_t budget = std::strtoul(argv[1], nullptr, 10);
    // The texts whose symbols take each mode, and one that fills the symbol.
    const char *texts[] = {"HELLO", "Hello", "1234", "HELLO WORLD HELLO WORLD 1234567890 $%*+-./:",
                           "https://example.com/a/longer/path?with=query&and=more"};
    // The first call binds the C library's functions that the encoder calls,
    // on the stack of the call; a firmware links them statically.
    used(texts[0]);
    const std::size_t frame = used(nullptr);
    std::size_t deepest = 0;
    for (const char *t : texts) {
        const std::size_t bytes = used(t) - frame;
        if (result != 0) {
            std::printf("FAIL: \"%s\" was refused\n", t);
            return 1;
        }
        std::printf("%5zu bytes: \"%s\"\n", bytes, t);
        if (bytes > deepest) deepest = bytes;
    }
    std::printf("deepest painted stack of one call: %zu bytes (budget %zu)\n", deepest, budget);
    return deepest <= budget ? 0 : 1;
}
