#include "platform/Allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLLVANE_OTHER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
#define TOLLVANE_OTHER_ALLOCATOR 1
#endif

namespace {

[[maybe_unused]] long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A buffer of the size a font engine copies, filled the way the copy fills it.
[[maybe_unused]] void useBuffer(std::size_t size)
{
    auto *p = static_cast<char *>(std::malloc(size));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, size);
    volatile char sink = p[size / 2];
    (void)sink;
    std::free(p);
}

TEST(Allocator, ASecondBufferReusesThePagesOfTheFirst)
{
#ifdef TOLLVANE_OTHER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator keeps its own memory";
#else
    tollvane::memory::keepFreedMemoryForReuse();
    constexpr std::size_t kSize = 400 * 1024; // 100 pages
    useBuffer(kSize);
    const long before = minorFaults();
    useBuffer(kSize);
    // With glibc's defaults the second buffer is a fresh mapping: a fault per page.
    EXPECT_LT(minorFaults() - before, 20);
#endif
}

} // namespace
