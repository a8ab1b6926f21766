#pragma once
// Bump allocation from chains of large blocks, released a whole pool at a time, so
// that images, keypoints and tree nodes never go to the system allocator one by one.
// One set of pools belongs to one detection and matching run.

#include <cstddef>
#include <new>

enum ESiftPool {
    kPoolImages = 1,     // pyramid of the image being processed
    kPoolScratch = 2,    // its gray image, then each level's blurred image, one at a time
    kPoolTree = 3,       // k-d tree nodes
    kPoolKeypoints = 4,  // keypoints, descriptors, neighbour arrays
};

class CStoragePools {
public:
    static constexpr int kPoolCount = 10;

    CStoragePools() = default;
    ~CStoragePools();
    CStoragePools(const CStoragePools&) = delete;
    CStoragePools& operator=(const CStoragePools&) = delete;

    // Memory aligned for any type. A block the system cannot give writes
    // "SIFT - Failed to allocate memory" and throws CEngineError.
    void* MallocPool(std::size_t size, int pool);
    void FreeStoragePool(int pool);
    // Empties a pool but keeps its memory, joined into one block of the same bytes, for
    // the pool's next allocations: a run that fills it alike again maps no fresh pages.
    void RecycleStoragePool(int pool);
    void FreeAllPools();

    // Bytes held from the system allocator by a pool (its blocks, free space included).
    std::size_t PoolBytes(int pool) const;

    template <class T>
    T* New(int pool, std::size_t count = 1)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "pool alignment");
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            ThrowTooLarge();
        return static_cast<T*>(MallocPool(sizeof(T) * count, pool));
    }

private:
    struct Block;
    [[noreturn]] static void ThrowTooLarge();

    Block* m_base[kPoolCount] = {};
    std::size_t m_remain[kPoolCount] = {};
};
