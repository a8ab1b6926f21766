#include "StoragePool.h"

#include "EngineAssert.h"
#include "EngineError.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Large enough that a run's keypoints and nodes take few system allocations.
constexpr std::size_t kMinBlockBytes = 64 * 1024;

std::size_t RoundUp(std::size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
}  // namespace

struct CStoragePools::Block {
    Block* previous;
    std::size_t bytes;  // usable bytes after the header
};

namespace {
constexpr std::size_t kHeader = (sizeof(void*) * 2 + kAlign - 1) / kAlign * kAlign;
}

CStoragePools::~CStoragePools() { FreeAllPools(); }

void CStoragePools::ThrowTooLarge()
{
    std::fprintf(stderr, "SIFT - Failed to allocate memory\n");
    throw CEngineError("SIFT - Failed to allocate memory");
}

void* CStoragePools::MallocPool(std::size_t size, int pool)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/StoragePool", pool >= 0 && pool < kPoolCount);
    if (size > static_cast<std::size_t>(-1) / 2)
        ThrowTooLarge();
    size = RoundUp(size);
    if (m_base[pool] == nullptr || m_remain[pool] < size) {
        const std::size_t usable = size > kMinBlockBytes ? size : kMinBlockBytes;
        void* memory = std::malloc(kHeader + usable);
        if (memory == nullptr)
            ThrowTooLarge();
        Block* block = static_cast<Block*>(memory);
        block->previous = m_base[pool];
        block->bytes = usable;
        m_base[pool] = block;
        m_remain[pool] = usable;
    }
    m_remain[pool] -= size;
    return reinterpret_cast<char*>(m_base[pool]) + kHeader + m_remain[pool];
}

void CStoragePools::FreeStoragePool(int pool)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/StoragePool", pool >= 0 && pool < kPoolCount);
    Block* block = m_base[pool];
    while (block != nullptr) {
        Block* previous = block->previous;
        std::free(block);
        block = previous;
    }
    m_base[pool] = nullptr;
    m_remain[pool] = 0;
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
