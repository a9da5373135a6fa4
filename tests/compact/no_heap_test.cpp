// SPDX-License-Identifier: MIT
// Proves that the compact encoder never touches the heap: every allocation
// function of this process is counted while the public functions run.
//
// A plain build interposes malloc and friends (this executable's definitions
// win over the C library's) and replaces the global operator new/delete.
// Under AddressSanitizer the allocator belongs to the sanitizer, so the count
// comes from its allocation hook instead of from interposition.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "facts.hpp"
#include "tamsel.h"

#if defined(__SANITIZE_ADDRESS__)
#define QR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QR_UNDER_ASAN 1
#endif
#endif

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

#ifdef QR_UNDER_ASAN

// Declared here because gcc installs no header for it; libasan defines it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));

namespace {

void countMalloc(const volatile void*, size_t) { g_allocations.fetch_add(1); }
void ignoreFree(const volatile void*) {}

// ASan's operator new goes through the same allocator and the same hook.
const int g_hooked = __sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree);

}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

// Every replaceable form funnels into the counted malloc above.
void* operator new(size_t n) {
    void* p = malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n == 0 ? 1 : n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n == 0 ? 1 : n); }
void* operator new(size_t n, std::align_val_t a) {
    void* p = aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) &
                                                         ~(static_cast<size_t>(a) - 1));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

#endif

namespace {

// Inputs that reach every mode, every level and both ways out (success and
// refusal), prepared before counting starts so that the window holds only
// encoder calls.
struct Input {
    const char* text;
    uint16_t length;  // bytes passed to qrcode_initBytes
};

const char kDigits[] =
    "0123456789012345678901234567890123456789012345678901234567890123456789"
    "01234567890123456789012345678901234567890123456789012345678";  // 129 digits
const char kAlnum[] =
    "HELLO WORLD $%*+-./: 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kBinary[] = "Hello\x01\x80\xff world, binary and lower case: abcdefghijklmnopqrstuvwxyz";

// The largest text of a mode at a level of version 3, and one more.
constexpr uint16_t largest(int mode, int level, int more = 0) {
    return static_cast<uint16_t>(qrtest::capacity(mode, 3, level) + more);
}
static_assert(sizeof kDigits > largest(qrtest::NUMERIC, 0, 1) &&
                  sizeof kAlnum > largest(qrtest::ALPHANUMERIC, 0, 1) &&
                  sizeof kBinary > largest(qrtest::BYTE, 0, 1),
              "every input below lies inside its text");

const Input kInputs[] = {
    {"", 0},
    {"1234", 4},
    {kDigits, largest(qrtest::NUMERIC, 3)},     // fills HIGH exactly
    {kDigits, largest(qrtest::NUMERIC, 0)},     // fills LOW, refused elsewhere
    {kDigits, largest(qrtest::NUMERIC, 0, 1)},  // refused at every level
    {"HELLO", 5},
    {kAlnum, largest(qrtest::ALPHANUMERIC, 3)},
    {kAlnum, largest(qrtest::ALPHANUMERIC, 0)},
    {kAlnum, largest(qrtest::ALPHANUMERIC, 0, 1)},
    {"Hello", 5},
    {kBinary, largest(qrtest::BYTE, 3)},
    {kBinary, largest(qrtest::BYTE, 0)},
    {kBinary, largest(qrtest::BYTE, 0, 1)},
};

struct Tally {
    long allocations = 0;
    int calls = 0;
    int successes = 0;
    int refusals = 0;
    int darkModules = 0;
    int drawn = 0;
};

// The drawing functions on a record: both layouts, a row of pixels, the
// scale that fits. Returns how many of them drew.
int drawEverywhere(const QRCode& record) {
    uint8_t pixels[1024];
    const QRCodeSurface rows{pixels, 128, 64, 16, 1, 0}, pages{pixels, 128, 64, 128, 0, 0};
    const uint8_t scale = qrcode_getScaleToFit(&record, 256, 256, QRCODE_QUIET_ZONE);
    return (qrcode_drawRows(&record, &rows, -3, 5, scale > 0 ? scale : 1, QRCODE_QUIET_ZONE) == 0) +
           (qrcode_drawPages(&record, &pages, 9, -2, 2, 0) == 0) +
           (qrcode_getPixelRow(&record, pixels, sizeof pixels, 7, 3, QRCODE_QUIET_ZONE, 1) == 0);
}

// Runs the whole public interface over every input and level while counting;
// nothing in here may allocate on its own account.
Tally encodeEverything() {
    Tally tally;
    QRCode record;
    uint8_t grid[4096];  // room for qrcode_getBufferSize(40), should one be drawn
    const long before = g_allocations.load();
    for (uint8_t version : {uint8_t{3}, uint8_t{1}, uint8_t{40}}) {
        const uint16_t bytes = qrcode_getBufferSize(version);
        (void)bytes;
        for (uint8_t ecc = 0; ecc <= 4; ++ecc) {
            for (const Input& input : kInputs) {
                for (int useText = 0; useText < 2; ++useText) {
                    int8_t result;
                    if (useText && input.text[input.length] == '\0') {
                        result = qrcode_initText(&record, grid, version, ecc, input.text);
                    } else {
                        result = qrcode_initBytes(&record, grid, version, ecc,
                                                  reinterpret_cast<const uint8_t*>(input.text),
                                                  input.length);
                    }
                    ++tally.calls;
                    if (result == 0) {
                        ++tally.successes;
                        for (uint8_t y = 0; y < 40; ++y)
                            for (uint8_t x = 0; x < 40; ++x)
                                tally.darkModules += qrcode_getModule(&record, x, y) ? 1 : 0;
                        tally.drawn += drawEverywhere(record);
                    } else {
                        ++tally.refusals;
                    }
                }
            }
        }
    }
    tally.allocations = g_allocations.load() - before;
    return tally;
}

TEST(CompactNoHeap, CounterSeesDeliberateAllocations) {
#ifdef QR_UNDER_ASAN
    ASSERT_NE(g_hooked, 0) << "the sanitizer refused the allocation hook";
#endif
    const long before = g_allocations.load();
    void* volatile block = std::malloc(24);
    std::free(block);
    const long afterMalloc = g_allocations.load();
    int* volatile object = new int(7);
    delete object;
    const long afterNew = g_allocations.load();
    EXPECT_EQ(afterMalloc - before, 1);
    EXPECT_EQ(afterNew - afterMalloc, 1);
}

TEST(CompactNoHeap, PublicInterfaceAllocatesNothing) {
    const Tally tally = encodeEverything();
    EXPECT_EQ(tally.allocations, 0);
    // The window must really have exercised the encoder: both outcomes, every
    // level, real symbols read back.
    EXPECT_EQ(tally.calls, 3 * 5 * 13 * 2);
    EXPECT_GT(tally.successes, 40);
    EXPECT_GT(tally.refusals, 40);
    EXPECT_GT(tally.darkModules, 0);
    EXPECT_EQ(tally.drawn, 3 * tally.successes);
}

}  // namespace
