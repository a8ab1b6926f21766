/*
 * Asks Linux, through madvise, to back the whole 2 MiB pages inside a buffer with huge pages;
 * elsewhere it does nothing.
 */
#include "LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kWorthIt = 2 * kLargePage;
}  // namespace

void PreferLargePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < kWorthIt)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    // first rounds up and end rounds down: a 5 MiB buffer starting at 1 MiB advises the span from
    // 2 to 6 MiB.
    const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t end = (begin + bytes) / kLargePage * kLargePage;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // advice only
#else
    (void)data;
    (void)bytes;
#endif
}
