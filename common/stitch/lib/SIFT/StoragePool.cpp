/*
 * Gives each pool a chain of malloc'd blocks and serves requests by moving down from the top of
 * the newest block's free space. Pools are released or recycled as a whole. Under the address
 * sanitizer, unused space and padding stay poisoned.
 */
#include "StoragePool.h"

#include "EngineAssert.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "LargePages.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define MORVEL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEL_POOL_ASAN 1
#endif
#endif

#ifdef MORVEL_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
#ifdef MORVEL_POOL_ASAN
// Under the address sanitizer free pool space stays poisoned and every allocation is
// followed by a guard, so reads past an image row or a keypoint record are reported.
constexpr std::size_t kGuard = kAlign;
void Poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr std::size_t kGuard = 0;
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif
// Large enough that a run's keypoints and nodes take few system allocations.
constexpr std::size_t kMinBlockBytes = 64 * 1024;

std::size_t RoundUp(std::size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
}  // namespace

struct CStoragePools::Block {
    Block* previous;
    std::size_t bytes;  // usable bytes after the header
};

namespace {
// The header size is rounded up to the alignment so that the usable bytes behind it start aligned;
// it is 16 where pointers take 8 bytes and kAlign is 16.
constexpr std::size_t kHeader = (sizeof(void*) * 2 + kAlign - 1) / kAlign * kAlign;
}

CStoragePools::~CStoragePools() { FreeAllPools(); }

void CStoragePools::ThrowTooLarge()
{
    EngineLogf("SIFT - Failed to allocate memory\n");
    throw CEngineError("SIFT - Failed to allocate memory");
}

void* CStoragePools::MallocPool(std::size_t size, int pool)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/StoragePool", pool >= 0 && pool < kPoolCount);
    // Refusing sizes above half the address range keeps RoundUp and the added guard from wrapping
    // around.
    if (size > static_cast<std::size_t>(-1) / 2)
        ThrowTooLarge();
    const std::size_t requested = size;
    size = RoundUp(size) + kGuard;
    // When the newest block lacks room, a new one is chained: at least 64 KiB, or the rounded
    // request when that is larger. The old block's leftover bytes are not used again.
    if (m_base[pool] == nullptr || m_remain[pool] < size) {
        const std::size_t usable = size > kMinBlockBytes ? size : kMinBlockBytes;
        void* memory = std::malloc(kHeader + usable);
        if (memory == nullptr)
            ThrowTooLarge();
        PreferLargePages(memory, kHeader + usable);
        Block* block = static_cast<Block*>(memory);
        block->previous = m_base[pool];
        block->bytes = usable;
        m_base[pool] = block;
        m_remain[pool] = usable;
        Poison(reinterpret_cast<char*>(block) + kHeader, usable);
    }
    m_remain[pool] -= size;
    // Allocations are cut from the end of the free space downward, so m_remain is also the offset
    // of the lowest used byte. Only the requested bytes are unpoisoned, so touching the rounding
    // or the guard is still detected.
    char* memory = reinterpret_cast<char*>(m_base[pool]) + kHeader + m_remain[pool];
    Unpoison(memory, requested);
    return memory;
}

void CStoragePools::FreeStoragePool(int pool)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/StoragePool", pool >= 0 && pool < kPoolCount);
    Block* block = m_base[pool];
    while (block != nullptr) {
        Block* previous = block->previous;
        // Space is unpoisoned before free so the system allocator can reuse it without sanitizer
        // reports.
        Unpoison(reinterpret_cast<char*>(block) + kHeader, block->bytes);
        std::free(block);
        block = previous;
    }
    m_base[pool] = nullptr;
    m_remain[pool] = 0;
}

void CStoragePools::RecycleStoragePool(int pool)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/StoragePool", pool >= 0 && pool < kPoolCount);
    Block* block = m_base[pool];
    if (block == nullptr)
        return;
    if (block->previous == nullptr) {
        m_remain[pool] = block->bytes;
        Poison(reinterpret_cast<char*>(block) + kHeader, block->bytes);
        return;
    }
    // Several blocks are joined into one of their total size less one header. For example, two 64
    // KiB blocks with 16-byte headers give 131088 usable bytes. The MallocPool call that creates
    // the block is undone by resetting m_remain.
    const std::size_t bytes = PoolBytes(pool) - kHeader;
    FreeStoragePool(pool);
    MallocPool(bytes, pool);
    m_remain[pool] = m_base[pool]->bytes;
    Poison(reinterpret_cast<char*>(m_base[pool]) + kHeader, m_base[pool]->bytes);
}

void CStoragePools::FreeAllPools()
{
    for (int pool = 0; pool < kPoolCount; ++pool)
        FreeStoragePool(pool);
}

std::size_t CStoragePools::PoolBytes(int pool) const
{
    std::size_t total = 0;
    for (const Block* block = m_base[pool]; block != nullptr; block = block->previous)
        total += kHeader + block->bytes;
    return total;
}
