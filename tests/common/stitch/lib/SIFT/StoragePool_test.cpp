/*
 * Checks CStoragePools. MallocPool blocks must be aligned for any type and must not overlap.
 * Freeing one pool leaves the others and can serve again. Recycling keeps the memory and serves
 * the same requests without growing. A request that cannot be served throws CEngineError, prints a
 * message to stderr and leaves the pool empty.
 */
#include "StoragePool.h"

#include "EngineError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(StoragePool, AllocationsAreAlignedForAnyTypeAndDoNotOverlap)
{
    CStoragePools pools;
    // Odd sizes come before later blocks, so alignment is checked after odd-length blocks,
    // alongside very large requests.
    const std::size_t sizes[] = {1, 3, 17, 96, 128, 5000, 70000, 300000, 8};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        auto* memory = static_cast<unsigned char*>(pools.MallocPool(sizes[i], kPoolKeypoints));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u) << sizes[i];
        // Each block is filled with its index+1. Any overlap would then show as a byte later
        // overwritten by another block.
        std::memset(memory, static_cast<int>(i + 1), sizes[i]);
        blocks.emplace_back(memory, sizes[i]);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = 0; j < blocks[i].second; ++j)
            ASSERT_EQ(blocks[i].first[j], i + 1) << "block " << i << " overwritten at " << j;
}

TEST(StoragePool, FreeingOnePoolLeavesTheOthers)
{
    CStoragePools pools;
    pools.MallocPool(100, kPoolImages);
    pools.MallocPool(200000, kPoolTree);
    EXPECT_GT(pools.PoolBytes(kPoolImages), 0u);
    // The pool holds at least the 200000 bytes requested.
    EXPECT_GE(pools.PoolBytes(kPoolTree), 200000u);

    pools.FreeStoragePool(kPoolTree);
    EXPECT_EQ(pools.PoolBytes(kPoolTree), 0u);
    EXPECT_GT(pools.PoolBytes(kPoolImages), 0u);

    // A released pool serves again.
    EXPECT_NE(pools.MallocPool(16, kPoolTree), nullptr);
}

// A recycled pool serves the same requests again from the memory it kept, one block
// holding them all, and its allocations still do not overlap.
TEST(StoragePool, RecycledPoolServesTheSameRequestsWithoutGrowing)
{
    CStoragePools pools;
    const std::size_t sizes[] = {300000, 40, 90000, 700000, 8};
    const auto fill = [&] {
        std::vector<unsigned char*> memory;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            memory.push_back(static_cast<unsigned char*>(pools.MallocPool(sizes[i], kPoolImages)));
            std::memset(memory.back(), static_cast<int>(i + 1), sizes[i]);
        }
        for (std::size_t i = 0; i < memory.size(); ++i)
            for (std::size_t j = 0; j < sizes[i]; ++j)
                EXPECT_EQ(memory[i][j], i + 1) << "allocation " << i << " overwritten at " << j;
        return memory;
    };
    fill();
    pools.MallocPool(64, kPoolTree);
    // Records the first fill's usage as a baseline. The tree pool's count is recorded to check
    // that recycling one pool leaves another alone.
    const std::size_t held = pools.PoolBytes(kPoolImages), tree = pools.PoolBytes(kPoolTree);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pools.RecycleStoragePool(kPoolImages);
        const std::size_t kept = pools.PoolBytes(kPoolImages);
        EXPECT_GE(kept, held);
        // After recycling, the pool keeps at least what it held, with at most 1024 bytes more.
        EXPECT_LE(kept, held + 1024);
        fill();
        // Refilling with the same requests must be served entirely from the kept memory.
        EXPECT_EQ(pools.PoolBytes(kPoolImages), kept) << "the kept memory serves every request";
        EXPECT_EQ(pools.PoolBytes(kPoolTree), tree);
    }
    pools.RecycleStoragePool(kPoolKeypoints);  // an empty pool stays empty
    EXPECT_EQ(pools.PoolBytes(kPoolKeypoints), 0u);
}

TEST(StoragePool, RequestThatCannotBeServedStopsWithEngineError)
{
    CStoragePools pools;
    testing::internal::CaptureStderr();
    // Half of size_t's maximum plus one cannot be served.
    EXPECT_THROW(pools.MallocPool(static_cast<std::size_t>(-1) / 2 + 1, kPoolImages), CEngineError);
    // Here the count times sizeof(double) exceeds size_t's range.
    EXPECT_THROW(pools.New<double>(kPoolImages, static_cast<std::size_t>(-1) / 4), CEngineError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SIFT - Failed to allocate memory\n"), std::string::npos) << err;
    // Failed requests leave nothing held in the pool.
    EXPECT_EQ(pools.PoolBytes(kPoolImages), 0u);
}

}  // namespace
