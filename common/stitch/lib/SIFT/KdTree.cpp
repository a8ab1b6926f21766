#include "KdTree.h"

#include "EngineError.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "LargePages.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {
// Keeps the exact variance products below 2^63.
constexpr std::size_t kMaxTreeKeypoints = 10000000;
constexpr int kReplaceWindow = 256;
// Lists shorter than this are not worth a thread of their own.
constexpr int kMinSubtreeKeypoints = 2048;
// A keypoint nearer than this to the one searched for (pixels of the detector's image,
// or scales of the keypoint) sits on the same patch.
constexpr double kTwinApart = 4.0;
constexpr double kTwinApartScales = 3.0;

bool HasDim(const std::uint64_t dims[2], int d) { return (dims[d / 64] >> (d % 64)) & 1u; }
}  // namespace

namespace {

int IntDistSquaredPlain(const unsigned char* a, const unsigned char* b)
{
    int sum = 0;
    for (int i = 0; i < DescriptorLength; ++i) {
        const int diff = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        sum += diff * diff;
    }
    return sum;
}

#if defined(__SSE2__)
// Exact: byte differences and their squares fit 16 and 32 bits.
int IntDistSquaredSse2(const unsigned char* a, const unsigned char* b)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (int i = 0; i < DescriptorLength; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(low, low));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(high, high));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MORVEL_DISTANCE_AVX2 1
// The same sums sixteen bytes a step, on processors that have the wider registers.
__attribute__((target("avx2"))) int IntDistSquaredAvx2(const unsigned char* a, const unsigned char* b)
{
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < DescriptorLength; i += 32) {
        const __m256i aLow = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i bLow = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i aHigh = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 16)));
        const __m256i bHigh = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16)));
        const __m256i low = _mm256_sub_epi16(aLow, bLow), high = _mm256_sub_epi16(aHigh, bHigh);
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(low, low));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(high, high));
    }
    __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(half);
}
#endif

std::vector<DescriptorDistance> AvailableDistances()
{
    std::vector<DescriptorDistance> ways{{"plain", IntDistSquaredPlain}};
#if defined(__SSE2__)
    ways.push_back({"sse2", IntDistSquaredSse2});
#endif
#ifdef MORVEL_DISTANCE_AVX2
    if (__builtin_cpu_supports("avx2"))
        ways.push_back({"avx2", IntDistSquaredAvx2});
#endif
    return ways;
}

}  // namespace

const std::vector<DescriptorDistance>& DescriptorDistances()
{
    static const std::vector<DescriptorDistance> ways = AvailableDistances();
    return ways;
}

int IntDistSquared(const unsigned char* a, const unsigned char* b)
{
    // The widest the processor has, chosen once.
    static const auto distance = DescriptorDistances().back().function;
    return distance(a, b);
}

TreeSt* CKdTree::Builder::NewNode(TreeSt** slot, TreeSt* parent)
{
    TreeSt* node = pools.New<TreeSt>(kPoolTree);
    std::memset(node, 0, sizeof *node);
    node->parent = parent;
    *slot = node;
    return node;
}

void CKdTree::Builder::MakeLeaf(TreeSt** slot, TreeSt* parent, KeypointSt* keypoint, int depth)
{
    TreeSt* node = NewNode(slot, parent);
    node->isLeaf = 1;
    node->keypoint = keypoint;
    ++leaves;
    maxDepth = std::max(maxDepth, depth);
}

void CKdTree::SumBytes(Division& list) const
{
    std::fill(list.sum, list.sum + DescriptorLength, 0);
    std::fill(list.sumSq, list.sumSq + DescriptorLength, 0);
    int i = list.lo;
#if defined(__SSE2__)
    // Whole sums in any order are the same sums: a run of keypoints adds up in 16- and
    // 32-bit lanes, which 257 bytes and their squares cannot overflow, then joins the
    // 64-bit totals.
    constexpr int kRun = 256;
    constexpr int kFewest = 8;  // fewer are summed one by one
    constexpr int kChunks = DescriptorLength / 16;
    const __m128i zero = _mm_setzero_si128();
    for (; list.hi - i >= kFewest; i += kRun) {
        const int end = std::min(i + kRun, list.hi);
        __m128i sums[2 * kChunks], squares[4 * kChunks];
        std::fill(sums, sums + 2 * kChunks, zero);
        std::fill(squares, squares + 4 * kChunks, zero);
        for (int k = i; k < end; ++k) {
            const unsigned char* bytes = m_order[k]->descrip;
            for (int c = 0; c < kChunks; ++c) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * c));
                const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
                sums[2 * c] = _mm_add_epi16(sums[2 * c], low);
                sums[2 * c + 1] = _mm_add_epi16(sums[2 * c + 1], high);
                // A byte's square fits 16 bits unsigned.
                const __m128i lowSq = _mm_mullo_epi16(low, low), highSq = _mm_mullo_epi16(high, high);
                squares[4 * c] = _mm_add_epi32(squares[4 * c], _mm_unpacklo_epi16(lowSq, zero));
                squares[4 * c + 1] = _mm_add_epi32(squares[4 * c + 1], _mm_unpackhi_epi16(lowSq, zero));
                squares[4 * c + 2] = _mm_add_epi32(squares[4 * c + 2], _mm_unpacklo_epi16(highSq, zero));
                squares[4 * c + 3] = _mm_add_epi32(squares[4 * c + 3], _mm_unpackhi_epi16(highSq, zero));
            }
        }
        alignas(16) std::uint16_t sum16[DescriptorLength];
        alignas(16) std::uint32_t square32[DescriptorLength];
        for (int c = 0; c < 2 * kChunks; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(sum16 + 8 * c), sums[c]);
        for (int c = 0; c < 4 * kChunks; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(square32 + 4 * c), squares[c]);
        for (int d = 0; d < DescriptorLength; ++d) {
            list.sum[d] += sum16[d];
            list.sumSq[d] += square32[d];
        }
    }
#endif
    for (; i < list.hi; ++i) {
        const unsigned char* bytes = m_order[i]->descrip;
        for (int d = 0; d < DescriptorLength; ++d) {
            list.sum[d] += bytes[d];
            list.sumSq[d] += bytes[d] * bytes[d];
        }
    }
}

void CKdTree::BuildAccessTree(KeypointSt* list)
{
    m_pools.FreeStoragePool(kPoolTree);
    m_root = nullptr;
    m_treeSize = 0;
    m_maxDepth = 0;
    m_intConvFactor = static_cast<float>(1.0 / (IntVecFactor * IntVecFactor));

    m_order.clear();
    for (KeypointSt* key = list; key != nullptr; key = key->next)
        m_order.push_back(key);
    if (m_order.size() > kMaxTreeKeypoints)
        throw CEngineError("SIFT - too many keypoints for the search tree");
    m_scratch.resize(m_order.size());
    // The tree list runs in reverse order of the keypoint list.
    for (KeypointSt* key : m_order)
        key->treeNext = nullptr;
    for (std::size_t i = 1; i < m_order.size(); ++i)
        m_order[i]->treeNext = m_order[i - 1];

    m_subtreePools.clear();
    if (!m_order.empty()) {
        std::vector<Division> lists(1);
        Division& root = lists.back();
        root.slot = &m_root;
        root.parent = nullptr;
        root.lo = 0;
        root.hi = static_cast<int>(m_order.size());
        root.reversed = true;
        root.depth = 0;
        root.ancestorDims[0] = root.ancestorDims[1] = 0;
        // The root's sums in parts on every thread: sums of integers, the same in any order.
        const int parts = std::max(1, std::min(4 * EngineThreads(), root.hi / kMinSubtreeKeypoints));
        std::vector<Division> pieces(parts, root);
        ParallelFor(parts, [&](int p) {
            pieces[p].lo = static_cast<int>(static_cast<long long>(root.hi) * p / parts);
            pieces[p].hi = static_cast<int>(static_cast<long long>(root.hi) * (p + 1) / parts);
            SumBytes(pieces[p]);
        });
        std::fill(root.sum, root.sum + DescriptorLength, 0);
        std::fill(root.sumSq, root.sumSq + DescriptorLength, 0);
        for (const Division& piece : pieces)
            for (int d = 0; d < DescriptorLength; ++d) {
                root.sum[d] += piece.sum[d];
                root.sumSq[d] += piece.sumSq[d];
            }

        // The top of the tree here, every large list divided at once, level by level,
        // until every thread has a few lists whose subtrees it builds alone, with nodes
        // of its own. A subtree depends only on its list, so the tree is the same for
        // any count.
        Builder top{m_pools};
        const std::size_t wanted = EngineThreads() > 1 ? 8 * static_cast<std::size_t>(EngineThreads()) : 1;
        while (lists.size() < wanted) {
            std::vector<Division> divided, kept;
            for (const Division& list : lists)
                (list.hi - list.lo >= kMinSubtreeKeypoints ? divided : kept).push_back(list);
            if (divided.empty())
                break;
            std::vector<TreeSt*> nodes;
            for (const Division& list : divided)
                nodes.push_back(top.NewNode(list.slot, list.parent));
            std::vector<Division> halves(2 * divided.size());
            // Each list divides its own part of m_order and m_scratch.
            ParallelFor(static_cast<int>(divided.size()), [&](int d) {
                Subdivide(divided[d], nodes[d], halves[2 * d], halves[2 * d + 1]);
            });
            lists = std::move(kept);
            lists.insert(lists.end(), halves.begin(), halves.end());
        }
        std::vector<std::unique_ptr<Builder>> builders;
        for (std::size_t k = 0; k < lists.size(); ++k) {
            m_subtreePools.push_back(std::make_unique<CStoragePools>());
            builders.push_back(std::make_unique<Builder>(Builder{*m_subtreePools.back()}));
        }
        ParallelFor(static_cast<int>(lists.size()), [&](int k) { BuildSubtree(lists[k], *builders[k]); });
        m_treeSize = top.leaves;
        m_maxDepth = top.maxDepth;
        for (const std::unique_ptr<Builder>& builder : builders) {
            m_treeSize += builder->leaves;
            m_maxDepth = std::max(m_maxDepth, builder->maxDepth);
        }
    }
    PackForSearch();
    EngineLogf("Built search tree with %d nodes. Max depth: %d\n", m_treeSize, m_maxDepth);
}

void CKdTree::BuildSubtree(const Division& list, Builder& builder)
{
    std::vector<Division>& pending = builder.pending;
    pending.clear();
    pending.push_back(list);
    Division current, left, right;
    while (!pending.empty()) {
        current = pending.back();
        pending.pop_back();
        for (;;) {
            const int count = current.hi - current.lo;
            if (count == 1) {
                builder.MakeLeaf(current.slot, current.parent, m_order[current.lo], current.depth);
                break;
            }
            TreeSt* node = builder.NewNode(current.slot, current.parent);
            Subdivide(current, node, left, right);
            Division* smaller = (left.hi - left.lo) <= (right.hi - right.lo) ? &left : &right;
            Division* larger = smaller == &left ? &right : &left;
            if (smaller->hi - smaller->lo == 1) {
                builder.MakeLeaf(smaller->slot, node, m_order[smaller->lo], current.depth + 1);
            } else {
                pending.push_back(*larger);
                larger = smaller;
            }
            current = *larger;
        }
    }
}

void CKdTree::PackForSearch()
{
    m_nodes.clear();
    m_leafKeys.clear();
    m_leafImages.clear();
    m_imageInLeafNode = true;
    m_leafDescriptors.clear();
    if (m_root == nullptr)
        return;
    m_nodes.reserve(2 * static_cast<std::size_t>(m_treeSize));
    m_leafKeys.reserve(m_treeSize);
    m_leafImages.reserve(m_treeSize);
    m_leafDescriptors.reserve(static_cast<std::size_t>(m_treeSize) * DescriptorLength);
    // Searches read nodes and descriptors all over these tables: on large pages they
    // miss the address translation far less often.
    PreferLargePages(m_nodes.data(), m_nodes.capacity() * sizeof(SearchNode));
    PreferLargePages(m_leafKeys.data(), m_leafKeys.capacity() * sizeof(KeypointSt*));
    PreferLargePages(m_leafDescriptors.data(), m_leafDescriptors.capacity());
    // A right child waits with the index of its parent, whose link it fills.
    m_rightPending.clear();
    m_rightPending.emplace_back(m_root, -1);
    while (!m_rightPending.empty()) {
        const TreeSt* node = m_rightPending.back().first;
        const std::int32_t parent = m_rightPending.back().second;
        m_rightPending.pop_back();
        if (parent >= 0)
            m_nodes[parent].link = static_cast<std::int32_t>(m_nodes.size());
        while (!node->isLeaf) {
            SearchNode packed{};
            packed.dim = static_cast<std::int16_t>(node->dim);
            packed.value = static_cast<std::int16_t>(node->value);
            m_rightPending.emplace_back(node->right, static_cast<std::int32_t>(m_nodes.size()));
            m_nodes.push_back(packed);
            node = node->left;
        }
        SearchNode leaf{};
        leaf.dim = -1;
        const int image = node->keypoint->imageIndex;
        if (image < INT16_MIN || image > INT16_MAX)
            m_imageInLeafNode = false;
        leaf.value = static_cast<std::int16_t>(image);
        leaf.link = static_cast<std::int32_t>(m_leafKeys.size());
        m_nodes.push_back(leaf);
        m_leafKeys.push_back(node->keypoint);
        m_leafImages.push_back(node->keypoint->imageIndex);
        m_leafDescriptors.insert(m_leafDescriptors.end(), node->keypoint->descrip,
                                 node->keypoint->descrip + DescriptorLength);
    }
}

// The dimension of largest spread that no ancestor split on (the first of equals; 0
// when none spreads), split at its truncated mean. Spreads are compared exactly.
void CKdTree::ChooseDivision(const Division& list, int* dim, int* value) const
{
    const std::int64_t count = list.hi - list.lo;
    std::int64_t best = 0;
    *dim = 0;
    for (int d = 0; d < DescriptorLength; ++d) {
        if (HasDim(list.ancestorDims, d))
            continue;
        const std::int64_t spread = count * list.sumSq[d] - list.sum[d] * list.sum[d];
        if (spread > best) {
            best = spread;
            *dim = d;
        }
    }
    *value = static_cast<int>(static_cast<float>(list.sum[*dim]) / static_cast<float>(count));
}

// Each keypoint goes in front of the left or right list, so each child's list runs
// against the order in which the parent's was walked. An empty side takes the first
// keypoint of the other.
void CKdTree::Subdivide(const Division& list, TreeSt* node, Division& left, Division& right)
{
    int dim, value;
    ChooseDivision(list, &dim, &value);
    node->dim = dim;
    node->value = value;

    for (Division* child : {&left, &right}) {
        child->parent = node;
        child->depth = list.depth + 1;
        child->ancestorDims[0] = list.ancestorDims[0];
        child->ancestorDims[1] = list.ancestorDims[1];
        child->ancestorDims[dim / 64] |= std::uint64_t(1) << (dim % 64);
    }
    left.slot = &node->left;
    right.slot = &node->right;

    const std::int64_t count = list.hi - list.lo;
    const bool allEqual = count * list.sumSq[dim] == list.sum[dim] * list.sum[dim];
    if (allEqual) {
        // Every keypoint falls on one side: that side is the whole list reversed, less
        // its first keypoint, which moves across. No walk is needed.
        const bool allLeft = m_order[list.lo]->descrip[dim] <= value;
        const bool reversed = !list.reversed;
        const int first = reversed ? list.hi - 1 : list.lo;
        Division& whole = allLeft ? left : right;
        Division& single = allLeft ? right : left;
        single.lo = first;
        single.hi = first + 1;
        single.reversed = false;
        whole.lo = reversed ? list.lo : list.lo + 1;
        whole.hi = reversed ? list.hi - 1 : list.hi;
        whole.reversed = reversed;
        const unsigned char* moved = m_order[first]->descrip;
        for (int d = 0; d < DescriptorLength; ++d) {
            whole.sum[d] = list.sum[d] - moved[d];
            whole.sumSq[d] = list.sumSq[d] - moved[d] * moved[d];
        }
        return;
    }

    // Left keypoints are stored in walking order from the front, right ones from the
    // back, so the left list reads its storage backwards and the right one forwards.
    int nLeft = 0, nRight = 0;
    for (int i = 0; i < count; ++i) {
        KeypointSt* key = m_order[list.reversed ? list.hi - 1 - i : list.lo + i];
        if (key->descrip[dim] <= value)
            m_scratch[list.lo + nLeft++] = key;
        else
            m_scratch[list.hi - 1 - nRight++] = key;
    }
    std::copy(m_scratch.begin() + list.lo, m_scratch.begin() + list.hi, m_order.begin() + list.lo);
    const int split = list.lo + nLeft;
    left.lo = list.lo;
    left.hi = split;
    left.reversed = true;
    right.lo = split;
    right.hi = list.hi;
    right.reversed = false;
    if (nLeft == 0) {
        left.hi = right.lo = list.lo + 1;
    } else if (nRight == 0) {
        left.hi = right.lo = list.hi - 1;
    }

    Division& smaller = (left.hi - left.lo) <= (right.hi - right.lo) ? left : right;
    Division& larger = &smaller == &left ? right : left;
    SumBytes(smaller);
    for (int d = 0; d < DescriptorLength; ++d) {
        larger.sum[d] = list.sum[d] - smaller.sum[d];
        larger.sumSq[d] = list.sumSq[d] - smaller.sumSq[d];
    }
}

CKdTree::CKdTree(CStoragePools& pools) : m_pools(pools) {}

CKdTree::~CKdTree() = default;

int CKdTree::CheckCount() const { return m_search ? m_search->CheckCount() : 0; }

int CKdTree::FindNeighbours(KeypointSt** result, int k, const KeypointSt* key)
{
    if (!m_search)
        m_search = std::make_unique<CKdSearch>(*this);
    m_distances.resize(std::max(k, 0));
    const int found = m_search->FindNeighbours(result, m_distances.data(), k, key);
    for (int i = 0; i < found; ++i)
        result[i]->distSq = m_distances[i];
    return found;
}

int CKdSearch::FindNeighbours(KeypointSt** result, float* distances, int k, const KeypointSt* key)
{
    m_heapLen = 0;
    m_nCount = 0;
    m_checkCount = 0;
    m_replaceLoc = 0;
    m_twin = nullptr;
    m_pendingFirst = m_pendingEnd = 0;
    if (m_tree.m_nodes.empty() || k <= 0)
        return 0;
    SearchLevel(result, distances, k, key, 0, 0);
    HeapEntry entry;
    while (m_checkCount < CKdTree::MaxChecks && HeapMin(&entry))
        SearchLevel(result, distances, k, key, entry.node, entry.dist);
    while (m_pendingFirst != m_pendingEnd)
        WeighOldestLeaf(result, distances, k, key);
    return m_nCount;
}

// Goes down to one leaf, queueing the branches not taken while the search is young.
// A byte equal to the split value is searched on the right first.
void CKdSearch::SearchLevel(KeypointSt** result, float* distances, int k, const KeypointSt* key,
                            std::int32_t node, int dist)
{
    const unsigned char* vec = key->descrip;
    const CKdTree::SearchNode* nodes = m_tree.m_nodes.data();
    if (2 * m_checkCount < CKdTree::MaxChecks) {
        while (nodes[node].dim >= 0) {
            const CKdTree::SearchNode& inner = nodes[node];
            const int diff = static_cast<int>(vec[inner.dim]) - inner.value;
            const std::int32_t left = node + 1, right = inner.link;
            HeapInsert(diff < 0 ? right : left, dist + diff * diff);
            node = diff < 0 ? left : right;
        }
    } else {
        // An old search queues nothing more: only the way down is left.
        while (nodes[node].dim >= 0) {
            const CKdTree::SearchNode& inner = nodes[node];
            node = static_cast<int>(vec[inner.dim]) < inner.value ? node + 1 : inner.link;
        }
    }
    const std::int32_t leaf = nodes[node].link;
    // Which leaves the search goes on to visit depends on the count of other images'
    // leaves alone, not on their distances: each leaf is weighed a few leaves later,
    // in the order reached, once its descriptor has arrived.
    const unsigned char* descriptor = m_tree.m_leafDescriptors.data() + static_cast<std::size_t>(leaf) * DescriptorLength;
    __builtin_prefetch(descriptor);
    __builtin_prefetch(descriptor + DescriptorLength / 2);
    const int image = m_tree.m_imageInLeafNode ? nodes[node].value : m_tree.m_leafImages[leaf];
    const bool twin = image == key->imageIndex;
    if (!twin)
        ++m_checkCount;
    if (m_pendingEnd - m_pendingFirst == kLeavesInFlight)
        WeighOldestLeaf(result, distances, k, key);
    m_pending[m_pendingEnd++ % kLeavesInFlight] = twin ? ~leaf : leaf;
}

void CKdSearch::WeighOldestLeaf(KeypointSt** result, float* distances, int k, const KeypointSt* key)
{
    const std::int32_t pending = m_pending[m_pendingFirst++ % kLeavesInFlight];
    if (pending >= 0)
        CheckNeighbour(result, distances, k, key, pending);
    else
        CheckTwin(key, ~pending);
}

void CKdSearch::CheckTwin(const KeypointSt* key, std::int32_t leaf)
{
    const unsigned char* descriptor =
        m_tree.m_leafDescriptors.data() + static_cast<std::size_t>(leaf) * DescriptorLength;
    const float distSq = m_tree.m_intConvFactor * IntDistSquared(key->descrip, descriptor);
    // The keypoint itself is read only for one nearer than the twin so far.
    if (m_twin != nullptr && !(distSq < m_twinDistSq))
        return;
    const KeypointSt* other = m_tree.m_leafKeys[leaf];
    // Keypoints of one spot at other scales or turns describe the same patch: no repeat.
    const double apart = std::max(kTwinApart, kTwinApartScales * std::max(key->scale, other->scale));
    const double dr = other->row - key->row, dc = other->col - key->col;
    if (dr * dr + dc * dc < apart * apart)
        return;
    m_twin = other;
    m_twinDistSq = distSq;
}

// Equal distances keep the order in which they were examined.
void CKdSearch::CheckNeighbour(KeypointSt** result, float* distances, int k, const KeypointSt* key,
                               std::int32_t leaf)
{
    const unsigned char* descriptor =
        m_tree.m_leafDescriptors.data() + static_cast<std::size_t>(leaf) * DescriptorLength;
    const float distSq = m_tree.m_intConvFactor * IntDistSquared(key->descrip, descriptor);
    if (m_nCount >= k && distances[k - 1] <= distSq)
        return;
    int position = m_nCount < k ? m_nCount : k - 1;
    while (position > 0 && distances[position - 1] > distSq) {
        result[position] = result[position - 1];
        distances[position] = distances[position - 1];
        --position;
    }
    result[position] = m_tree.m_leafKeys[leaf];
    distances[position] = distSq;
    if (m_nCount < k)
        ++m_nCount;
}

// A full queue overwrites one of its last entries in turn, losing that branch.
inline void CKdSearch::HeapInsert(std::int32_t node, int dist)
{
    int position;
    if (m_heapLen == CKdTree::MaxHeap) {
        position = CKdTree::MaxHeap - static_cast<int>(m_replaceLoc % kReplaceWindow);
        ++m_replaceLoc;
    } else {
        position = ++m_heapLen;
    }
    while (position > 1 && m_heap[position / 2].dist > dist) {
        m_heap[position] = m_heap[position / 2];
        position /= 2;
    }
    m_heap[position] = HeapEntry{node, dist};
}

bool CKdSearch::HeapMin(HeapEntry* entry)
{
    if (m_heapLen == 0)
        return false;
    *entry = m_heap[1];
    --m_heapLen;
    if (m_heapLen > 0)
        SiftDown(m_heap[m_heapLen + 1]);
    return true;
}

// The last entry sinks from the root into the hole the minimum left, with the same
// comparisons a swap at every step makes, so equal distances leave in the same order.
void CKdSearch::SiftDown(HeapEntry moving)
{
    int index = 1;
    for (;;) {
        const int left = 2 * index, right = left + 1;
        int smallest = index;
        int smallestDist = moving.dist;
        if (left <= m_heapLen && m_heap[left].dist < smallestDist) {
            smallest = left;
            smallestDist = m_heap[left].dist;
        }
        if (right <= m_heapLen && m_heap[right].dist < smallestDist)
            smallest = right;
        if (smallest == index)
            break;
        m_heap[index] = m_heap[smallest];
        index = smallest;
    }
    m_heap[index] = moving;
}
