#pragma once
// k-d tree over the descriptors of all keypoints of a run, searched best-bin-first for
// the approximate nearest neighbours of a keypoint among the other images' keypoints.
// Build and search use loops, not recursion, so that long chains of identical
// descriptors (flat or tiled scans) cost neither stack nor quadratic time.

#include "Keypoint.h"
#include "StoragePool.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct TreeSt {
    int isLeaf;
    KeypointSt* keypoint;  // of a leaf
    TreeSt* parent;
    int dim;     // descriptor element the node splits on
    int value;   // element at most value goes left
    TreeSt* left;
    TreeSt* right;
};

class CKdSearch;

class CKdTree {
public:
    static constexpr int MaxChecks = 100;  // leaves of other images examined per search
    static constexpr int MaxHeap = 512;

    explicit CKdTree(CStoragePools& pools);
    ~CKdTree();
    CKdTree(const CKdTree&) = delete;
    CKdTree& operator=(const CKdTree&) = delete;

    // Replaces the previous tree (its nodes are released) by one over the list linked
    // through next, and reports its size on standard error.
    void BuildAccessTree(KeypointSt* list);

    // Up to k keypoints of images other than key's, nearest first; each one's distSq
    // holds its squared distance. Returns how many were found. Searches that run at
    // once on several threads use a CKdSearch each instead.
    int FindNeighbours(KeypointSt** result, int k, const KeypointSt* key);

    // Every keypoint of the tree, in the order of its leaves: keypoints that follow each
    // other have near descriptors.
    const std::vector<KeypointSt*>& LeafKeys() const { return m_leafKeys; }

    const TreeSt* Root() const { return m_root; }
    int TreeSize() const { return m_treeSize; }
    int MaxDepth() const { return m_maxDepth; }
    int CheckCount() const;

private:
    friend class CKdSearch;

    // The tree again, packed for the search: nodes in depth-first order (a left child
    // follows its parent), leaves' descriptors side by side in the same order. The
    // search touches a few cache lines per level instead of scattered pool records.
    struct SearchNode {
        std::int32_t link;  // inner node: index of the right child; leaf: leaf number
        std::int16_t dim;   // -1 for a leaf
        std::int16_t value;  // leaf: its keypoint's image, where m_imageInLeafNode
    };
    // A list still to divide: the keypoints m_order[lo, hi), in storage order or, when
    // reversed, the other way round; its byte sums; the dimensions its ancestors split.
    struct Division {
        TreeSt** slot;
        TreeSt* parent;
        int lo, hi;
        bool reversed;
        int depth;
        std::uint64_t ancestorDims[2];
        std::int64_t sum[DescriptorLength];
        std::int64_t sumSq[DescriptorLength];
    };

    // Makes the nodes of one part of the tree, from pools no other thread uses.
    struct Builder {
        CStoragePools& pools;
        std::vector<Division> pending = {};
        int leaves = 0;
        int maxDepth = 0;

        TreeSt* NewNode(TreeSt** slot, TreeSt* parent);
        void MakeLeaf(TreeSt** slot, TreeSt* parent, KeypointSt* keypoint, int depth);
    };

    void BuildSubtree(const Division& list, Builder& builder);
    void ChooseDivision(const Division& list, int* dim, int* value) const;
    // Works on the list's own part of m_order and m_scratch only.
    void Subdivide(const Division& list, TreeSt* node, Division& left, Division& right);
    void SumBytes(Division& list) const;

    void PackForSearch();

    CStoragePools& m_pools;
    TreeSt* m_root = nullptr;
    int m_treeSize = 0;
    int m_maxDepth = 0;
    float m_intConvFactor = 0.0f;
    std::vector<KeypointSt*> m_order;
    std::vector<KeypointSt*> m_scratch;
    std::vector<std::unique_ptr<CStoragePools>> m_subtreePools;
    std::vector<SearchNode> m_nodes;
    std::vector<KeypointSt*> m_leafKeys;
    std::vector<int> m_leafImages;
    // Every image number fits a leaf node: the search reads it from there, with no
    // other cache line to wait for.
    bool m_imageInLeafNode = true;
    std::vector<unsigned char> m_leafDescriptors;
    std::vector<std::pair<const TreeSt*, std::int32_t>> m_rightPending;

    std::unique_ptr<CKdSearch> m_search;  // of FindNeighbours
    std::vector<float> m_distances;
};

// One thread's searches of a built tree, which they only read. Every search starts
// afresh, so its neighbours do not depend on the searches before it or on the thread.
class CKdSearch {
public:
    explicit CKdSearch(const CKdTree& tree) : m_tree(tree) {}

    // Up to k keypoints of images other than key's, nearest first, and their squared
    // distances. Returns how many were found.
    int FindNeighbours(KeypointSt** result, float* distances, int k, const KeypointSt* key);

    // Leaves of other images examined by the last search.
    int CheckCount() const { return m_checkCount; }

    // The nearest keypoint of key's own image that the last search passed on its way,
    // away from key's own spot (a repeat of it within its scan), and its squared
    // distance; null when it passed none. Looking costs the search no check.
    const KeypointSt* Twin() const { return m_twin; }
    float TwinDistSq() const { return m_twinDistSq; }

private:
    struct HeapEntry {
        std::int32_t node;
        int dist;
    };

    void SearchLevel(KeypointSt** result, float* distances, int k, const KeypointSt* key, std::int32_t node,
                     int dist);
    void WeighOldestLeaf(KeypointSt** result, float* distances, int k, const KeypointSt* key);
    void CheckNeighbour(KeypointSt** result, float* distances, int k, const KeypointSt* key, std::int32_t leaf);
    void CheckTwin(const KeypointSt* key, std::int32_t leaf);
    void HeapInsert(std::int32_t node, int dist);
    bool HeapMin(HeapEntry* entry);
    void SiftDown(HeapEntry moving);

    const CKdTree& m_tree;
    HeapEntry m_heap[CKdTree::MaxHeap + 1] = {};  // 1-based min-heap on dist
    int m_heapLen = 0;
    int m_checkCount = 0;
    // Leaves reached but not yet weighed, oldest first: a leaf of the searcher's own
    // image as its complement.
    static constexpr unsigned kLeavesInFlight = 8;
    std::int32_t m_pending[kLeavesInFlight] = {};
    unsigned m_pendingFirst = 0, m_pendingEnd = 0;
    int m_nCount = 0;
    unsigned m_replaceLoc = 0;  // which of the last entries a full heap gives up next
    const KeypointSt* m_twin = nullptr;
    float m_twinDistSq = 0.0f;
};

// Sum of squared differences of two descriptors, in integers, with the widest vector
// instructions the processor has.
int IntDistSquared(const unsigned char* a, const unsigned char* b);

// The ways of forming that sum this processor can run, narrowest first; the last is
// the one IntDistSquared uses. All give the same sums.
struct DescriptorDistance {
    const char* name;
    int (*function)(const unsigned char* a, const unsigned char* b);
};
const std::vector<DescriptorDistance>& DescriptorDistances();
