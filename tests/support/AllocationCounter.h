#pragma once
// Counts every heap allocation of the test program that includes this header, and the
// bytes asked for, so that a test can show that a per-point path allocates nothing or
// that some work takes memory in proportion to its input. Include it in ONE
// source file of a program: it replaces the global allocation functions.
//
// The whole family is replaced, not only operator new(size_t): under the address
// sanitizer the array and nothrow forms no longer fall back on it, so a partial
// replacement would miss the array allocations and free the library's nothrow
// blocks (std::stable_sort's buffer) with the wrong function.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline std::atomic<long long> g_allocatedBytes{0};

namespace allocation_counter_detail {
inline void* Allocate(std::size_t size) noexcept
{
    ++g_allocations;
    g_allocatedBytes += static_cast<long long>(size);
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace allocation_counter_detail

void* operator new(std::size_t size)
{
    if (void* p = allocation_counter_detail::Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocation_counter_detail::Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocation_counter_detail::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocation_counter_detail::Allocate(size);
}

// GCC, inlining these into a test's own new and delete, cannot see that the replaced
// operator new took the memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
