/*
 * Tests the k-d tree that CKdTree builds from a linked list of keypoints, and its
 * nearest-neighbour search. KeypointSet owns the keypoints and their descriptors and chains them.
 * Its Head feeds both BuildAccessTree and RefTree, and ExpectSameTree then compares the two trees
 * node by node. Search results from CKdTree::FindNeighbours and CKdSearch are checked against
 * BruteForce, against hand-worked cases and against renumbered images. Each test declares its
 * CStoragePools before the tree that takes them, so the pools outlive the tree.
 */
#include "KdTree.h"
#include "EngineThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

// Keypoints with given descriptors, linked through next in the order given.
class KeypointSet {
public:
    // The bytes after leadingBytes stay zero. pointIndex records the insertion order, and later
    // tests use it as an id that does not depend on image numbers.
    KeypointSt* Add(int image, const std::vector<int>& leadingBytes)
    {
        auto key = std::make_unique<KeypointSt>();
        // Zeroing leaves next null and row, col and scale at 0 until a test sets them.
        std::memset(key.get(), 0, sizeof(KeypointSt));
        // Keypoints and byte arrays sit behind unique_ptr, so when either vector grows the
        // returned pointers, the next links and the descrip pointers stay valid.
        m_bytes.emplace_back(std::make_unique<unsigned char[]>(DescriptorLength));
        std::fill(m_bytes.back().get(), m_bytes.back().get() + DescriptorLength, 0);
        for (std::size_t i = 0; i < leadingBytes.size(); ++i)
            m_bytes.back()[i] = static_cast<unsigned char>(leadingBytes[i]);
        key->descrip = m_bytes.back().get();
        key->imageIndex = image;
        key->pointIndex = static_cast<int>(m_keys.size());
        // Each new key is appended to the chain that Head starts.
        if (!m_keys.empty())
            m_keys.back()->next = key.get();
        m_keys.push_back(std::move(key));
        return m_keys.back().get();
    }
    KeypointSt* Head() const { return m_keys.empty() ? nullptr : m_keys.front().get(); }
    KeypointSt* operator[](std::size_t i) const { return m_keys[i].get(); }
    std::size_t size() const { return m_keys.size(); }

private:
    std::vector<std::unique_ptr<KeypointSt>> m_keys;
    std::vector<std::unique_ptr<unsigned char[]>> m_bytes;
};

std::vector<int> RandomBytes(std::mt19937& rng, int count, int maxValue)
{
    // Each value is drawn from [0, maxValue] inclusive. Draws advance the shared generator, so the
    // bytes depend on the order of calls.
    std::uniform_int_distribution<int> byte(0, maxValue);
    std::vector<int> bytes(count);
    for (int& b : bytes)
        b = byte(rng);
    return bytes;
}

// The tree as a plain recursive division of linked lists would build it.
struct RefNode {
    KeypointSt* leaf = nullptr;
    int dim = 0, value = 0;
    std::unique_ptr<RefNode> left, right;
};

// Builds the tree the built one must equal. A single key becomes a leaf. Otherwise the list is
// split on the dimension of greatest spread at its truncated mean, and each side is divided again.
std::unique_ptr<RefNode> RefDivide(const std::deque<KeypointSt*>& list, std::vector<bool> ancestorDims)
{
    auto node = std::make_unique<RefNode>();
    if (list.size() == 1) {
        node->leaf = list.front();
        return node;
    }
    const std::int64_t n = static_cast<std::int64_t>(list.size());
    std::int64_t best = 0;
    for (int d = 0; d < DescriptorLength; ++d) {
        std::int64_t sum = 0, sumSq = 0;
        for (const KeypointSt* key : list) {
            sum += key->descrip[d];
            sumSq += key->descrip[d] * key->descrip[d];
        }
        // n·sumSq − sum² is n² times the variance, in exact integers. For bytes 3 and 4 it is 2·25
        // − 49 = 1. Dimensions already split by an ancestor count as 0.
        const std::int64_t spread = ancestorDims[d] ? 0 : n * sumSq - sum * sum;
        // Only a strictly greater spread wins, so on ties the lowest dimension is kept. If every
        // spread is 0, as with identical descriptors, dim stays 0.
        if (spread > best) {
            best = spread;
            node->dim = d;
        }
    }
    std::int64_t sum = 0;
    for (const KeypointSt* key : list)
        sum += key->descrip[node->dim];
    // The mean is computed in float and truncated. For example, 3 and 4 give 3.5, which becomes 3,
    // so the 3 goes left and the 4 right.
    node->value = static_cast<int>(static_cast<float>(sum) / static_cast<float>(n));
    std::deque<KeypointSt*> left, right;
    for (KeypointSt* key : list)
        (key->descrip[node->dim] <= node->value ? left : right).push_front(key);
    // If every key falls on one side, the front key is moved across so both sides are non-empty.
    // Identical descriptors therefore split off one key per level.
    if (left.empty()) {
        left.push_front(right.front());
        right.pop_front();
    } else if (right.empty()) {
        right.push_front(left.front());
        left.pop_front();
    }
    // ancestorDims is passed by value, so the mark reaches only this node's descendants.
    ancestorDims[node->dim] = true;
    node->left = RefDivide(left, ancestorDims);
    node->right = RefDivide(right, ancestorDims);
    return node;
}

std::unique_ptr<RefNode> RefTree(KeypointSt* head)
{
    std::deque<KeypointSt*> list;
    // Pushing to the front reverses the chain before the first division.
    for (KeypointSt* key = head; key; key = key->next)
        list.push_front(key);
    return RefDivide(list, std::vector<bool>(DescriptorLength, false));
}

// Compares structure, leaf keypoints, dim, value and parent links. path records the L and R turns
// from the root for failure messages.
void ExpectSameTree(const RefNode* expected, const TreeSt* actual, const TreeSt* parent, std::string path)
{
    ASSERT_NE(actual, nullptr) << path;
    ASSERT_EQ(actual->parent, parent) << path;
    if (expected->leaf) {
        ASSERT_TRUE(actual->isLeaf) << path;
        ASSERT_EQ(actual->keypoint, expected->leaf) << path;
        return;
    }
    ASSERT_FALSE(actual->isLeaf) << path;
    ASSERT_EQ(actual->dim, expected->dim) << path;
    ASSERT_EQ(actual->value, expected->value) << path;
    ExpectSameTree(expected->left.get(), actual->left, actual, path + "L");
    ExpectSameTree(expected->right.get(), actual->right, actual, path + "R");
}

// Returns what the build writes to stderr, so the summary line can be checked or kept out of the
// output.
std::string BuildQuietly(CKdTree& tree, KeypointSt* head)
{
    testing::internal::CaptureStderr();
    tree.BuildAccessTree(head);
    return testing::internal::GetCapturedStderr();
}

// The search compares these sums exactly: any way of forming them must give the
// plain sum of squared byte differences, the extremes included.
TEST(KdTree, DescriptorDistanceIsTheExactSumOfSquaredByteDifferences)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    const struct {
        const char* name;
        int a, b;  // a fixed byte each; -1 draws random bytes
    } cases[] = {{"equal", 7, 7}, {"farthest", 0, 255}, {"farthest reversed", 255, 0}, {"random", -1, -1}};
    for (const auto& c : cases) {
        unsigned char a[DescriptorLength], b[DescriptorLength];
        int expected = 0;
        for (int i = 0; i < DescriptorLength; ++i) {
            a[i] = static_cast<unsigned char>(c.a < 0 ? byte(random) : c.a);
            b[i] = static_cast<unsigned char>(c.b < 0 ? byte(random) : c.b);
            // The expected sum uses plain int arithmetic. With bytes 0 and 255, each byte adds
            // 65025.
            expected += (a[i] - b[i]) * (a[i] - b[i]);
        }
        EXPECT_EQ(IntDistSquared(a, b), expected) << c.name;
        for (const DescriptorDistance& way : DescriptorDistances())
            EXPECT_EQ(way.function(a, b), expected) << c.name << ", " << way.name;
    }
    unsigned char zeros[DescriptorLength] = {}, last[DescriptorLength] = {};
    last[DescriptorLength - 1] = 3;  // the last byte counts too
    EXPECT_EQ(IntDistSquared(zeros, last), 9);
    for (const DescriptorDistance& way : DescriptorDistances())
        EXPECT_EQ(way.function(zeros, last), 9) << way.name;
}

TEST(KdTree, SingleKeypointIsOneLeaf)
{
    CStoragePools pools;
    CKdTree tree(pools);
    KeypointSet keys;
    keys.Add(0, {5, 6});
    EXPECT_EQ(BuildQuietly(tree, keys.Head()), "Built search tree with 1 nodes. Max depth: 0\n");
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_TRUE(tree.Root()->isLeaf);
    EXPECT_EQ(tree.Root()->keypoint, keys[0]);
}

TEST(KdTree, DivisionMatchesPlainRecursiveDivision)
{
    struct Case { const char* name; int count; int dims; int maxByte; int distinct; int minByte = 0; };
    const Case cases[] = {
        {"random", 200, 128, 255, 0},
        {"few values in few dims", 300, 4, 3, 0},
        {"many duplicates of a few descriptors", 250, 128, 255, 5},
        {"all identical", 60, 128, 255, 1},
        {"one byte only", 120, 1, 2, 0},
        // The sums of many large bytes and their squares are the widest the sums get.
        {"bytes near the top, many of them", 1500, 128, 255, 0, 247},
    };
    std::mt19937 rng(7);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto bytes = [&] {
            // Bytes are drawn in [0, maxByte − minByte] and shifted up into [minByte, maxByte].
            // With 1500 keys of bytes 247 to 255, n·sumSq is about 1.4e11, well past 32-bit range.
            std::vector<int> drawn = RandomBytes(rng, k.dims, k.maxByte - k.minByte);
            for (int& b : drawn)
                b += k.minByte;
            return drawn;
        };
        KeypointSet keys;
        std::vector<std::vector<int>> prototypes;
        for (int i = 0; i < k.distinct; ++i)
            prototypes.push_back(bytes());
        for (int i = 0; i < k.count; ++i)
            keys.Add(i % 3, k.distinct ? prototypes[i % k.distinct] : bytes());
        CStoragePools pools;
        CKdTree tree(pools);
        BuildQuietly(tree, keys.Head());
        EXPECT_EQ(tree.TreeSize(), k.count);
        const std::unique_ptr<RefNode> expected = RefTree(keys.Head());
        ExpectSameTree(expected.get(), tree.Root(), nullptr, "");
    }
}

// Large lists are divided on several threads, subtree by subtree: the tree is still
// the plain recursive division, whatever the count.
TEST(KdTree, TreeBuiltOnSeveralThreadsIsThePlainDivision)
{
    struct Case { const char* name; int dims; int maxByte; };
    const Case cases[] = {{"random", 128, 255}, {"few values in few dims", 4, 3}};
    std::mt19937 rng(17);
    for (const Case& k : cases) {
        KeypointSet keys;
        for (int i = 0; i < 9000; ++i)
            keys.Add(i % 4, RandomBytes(rng, k.dims, k.maxByte));
        // The reference is built once and must match the tree built under each thread count.
        const std::unique_ptr<RefNode> expected = RefTree(keys.Head());
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << threads << " threads");
            const CEngineThreadsScope scope(threads);
            CStoragePools pools;
            CKdTree tree(pools);
            BuildQuietly(tree, keys.Head());
            EXPECT_EQ(tree.TreeSize(), 9000);
            ExpectSameTree(expected.get(), tree.Root(), nullptr, "");
        }
    }
}

TEST(KdTree, IdenticalDescriptorsChainWithoutDeepRecursion)
{
    // RefTree is not used here because its recursion would go 59999 calls deep. The 60000
    // identical descriptors split one key off per level, so the chain reaches depth count − 1.
    const int count = 60000;
    KeypointSet keys;
    for (int i = 0; i < count; ++i)
        keys.Add(i < count / 2 ? 0 : 1, {9, 200, 3});
    CStoragePools pools;
    CKdTree tree(pools);
    const std::string message = BuildQuietly(tree, keys.Head());
    EXPECT_EQ(tree.TreeSize(), count);
    EXPECT_EQ(tree.MaxDepth(), count - 1) << "one keypoint splits off per level";
    EXPECT_EQ(message, "Built search tree with 60000 nodes. Max depth: 59999\n");

    KeypointSt* result[8];
    // The probes are the first key, the last key and the first key of image 1. Each probe's 30000
    // identical keys from the other image all lie at distance 0.
    for (int probe : {0, count - 1, count / 2}) {
        ASSERT_EQ(tree.FindNeighbours(result, 8, keys[probe]), 8);
        for (KeypointSt* neighbour : result) {
            EXPECT_NE(neighbour->imageIndex, keys[probe]->imageIndex);
            EXPECT_EQ(neighbour->distSq, 0.0);
        }
    }
}

// Candidates are the keys of other images, ranked by exact integer distance. stable_sort keeps
// insertion order among equal distances.
std::vector<KeypointSt*> BruteForce(const KeypointSet& keys, const KeypointSt* query, int k)
{
    std::vector<std::pair<int, KeypointSt*>> all;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->imageIndex != query->imageIndex)
            all.emplace_back(IntDistSquared(query->descrip, keys[i]->descrip), keys[i]);
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KeypointSt*> nearest;
    for (int i = 0; i < k && i < static_cast<int>(all.size()); ++i)
        nearest.push_back(all[i].second);
    return nearest;
}

TEST(KdTree, WithFewCandidatesBestBinFirstEqualsBruteForce)
{
    std::mt19937 rng(11);
    KeypointSet keys;
    // This gives three images of 15 keys each, so each query has 30 candidates.
    for (int i = 0; i < 45; ++i)
        keys.Add(i / 15, RandomBytes(rng, DescriptorLength, 255));
    CStoragePools pools;
    CKdTree tree(pools);
    BuildQuietly(tree, keys.Head());
    KeypointSt* result[8];
    for (std::size_t q = 0; q < keys.size(); ++q) {
        const int found = tree.FindNeighbours(result, 8, keys[q]);
        const std::vector<KeypointSt*> expected = BruteForce(keys, keys[q], 8);
        ASSERT_EQ(std::vector<KeypointSt*>(result, result + found), expected) << "query " << q;
        for (int i = 0; i < found; ++i)
            EXPECT_FLOAT_EQ(result[i]->distSq, IntDistSquared(keys[q]->descrip, result[i]->descrip) / 262144.0f);
    }
}

TEST(KdTree, OwnImageNeverContributesAndShortListsStayShort)
{
    KeypointSet keys;
    KeypointSt* query = keys.Add(0, {40, 40});
    keys.Add(0, {40, 40});                 // identical, same image
    KeypointSt* near = keys.Add(1, {41, 40});
    // near lies at squared distance 1 and far at 50² + 30² = 3400. Every other key shares the
    // query's image, so only two results can be found.
    KeypointSt* far = keys.Add(2, {90, 10});
    for (int i = 0; i < 30; ++i)
        keys.Add(0, {i, 3 * i});
    CStoragePools pools;
    CKdTree tree(pools);
    BuildQuietly(tree, keys.Head());
    KeypointSt* result[8];
    ASSERT_EQ(tree.FindNeighbours(result, 8, query), 2);
    EXPECT_EQ(result[0], near);
    EXPECT_EQ(result[1], far);
    EXPECT_LE(tree.CheckCount(), 2) << "own-image leaves do not count as examined";
}

// The search notes the keypoint of the query's own image that it passes nearest, away
// from the query's own spot: a repeat within the scan. Keypoints of the same spot at
// other scales are not repeats.
TEST(KdTree, SearchNotesTheNearestRepeatWithinTheQuerysScan)
{
    auto place = [](KeypointSt* key, double row, double col) {
        key->row = row, key->col = col, key->scale = 2.0;
        return key;
    };
    KeypointSet keys;
    KeypointSt* query = place(keys.Add(0, {40, 40}), 100, 100);
    place(keys.Add(0, {40, 40}), 103, 101);  // the same spot at another scale
    // The key at (103, 101) has the same descriptor and scale about 3.2 pixels from the query, so
    // it counts as the same spot. The repeat lies 500 pixels away with squared descriptor distance
    // 4.
    KeypointSt* repeat = place(keys.Add(0, {42, 40}), 100, 600);
    place(keys.Add(0, {90, 90}), 400, 400);  // unlike
    keys.Add(1, {41, 40});
    keys.Add(2, {90, 10});
    CStoragePools pools;
    CKdTree tree(pools);
    BuildQuietly(tree, keys.Head());
    CKdSearch search(tree);
    KeypointSt* result[2];
    float distances[2];
    ASSERT_EQ(search.FindNeighbours(result, distances, 2, query), 2);
    EXPECT_EQ(search.Twin(), repeat);
    EXPECT_GT(search.TwinDistSq(), 0.0f);

    // Alone on its spot: no repeat, and none left over from the search before.
    KeypointSet lone;
    KeypointSt* single = place(lone.Add(0, {40, 40}), 100, 100);
    place(lone.Add(0, {40, 40}), 102, 100);
    lone.Add(1, {41, 40});
    CKdTree loneTree(pools);
    BuildQuietly(loneTree, lone.Head());
    CKdSearch loneSearch(loneTree);
    loneSearch.FindNeighbours(result, distances, 1, single);
    EXPECT_EQ(loneSearch.Twin(), nullptr);
    // keys[4] is the only keypoint of image 1, so it has no repeat. This reuses the first search
    // object, whose earlier repeat must not remain.
    search.FindNeighbours(result, distances, 2, keys[4]);
    EXPECT_EQ(search.Twin(), nullptr);
}

TEST(KdTree, EqualDistancesKeepExaminationOrder)
{
    struct Case {
        const char* name;
        int queryByte;
        int candidateBytes[2];
        int firstExamined;  // index into candidateBytes
    };
    // Worked through by hand from the division and search rules: in the first set the
    // left candidate lies on the path searched first; in the second the query byte
    // equals the root's split value and the right branch is searched first.
    const Case cases[] = {
        {"identical candidates", 0, {10, 10}, 0},
        {"byte on the split value", 5, {0, 10}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KeypointSet keys;
        KeypointSt* query = keys.Add(0, {k.queryByte});
        KeypointSt* first = keys.Add(1, {k.candidateBytes[0]});
        KeypointSt* second = keys.Add(1, {k.candidateBytes[1]});
        CStoragePools pools;
        CKdTree tree(pools);
        BuildQuietly(tree, keys.Head());
        KeypointSt* result[2];
        ASSERT_EQ(tree.FindNeighbours(result, 2, query), 2);
        EXPECT_EQ(result[0]->distSq, result[1]->distSq);
        KeypointSt* expectedFirst = k.firstExamined == 0 ? first : second;
        EXPECT_EQ(result[0], expectedFirst);
        ASSERT_EQ(tree.FindNeighbours(result, 1, query), 1);
        EXPECT_EQ(result[0], expectedFirst) << "a later equal candidate does not displace the first";
    }
}

TEST(KdTree, SearchExaminesAtMostOneHundredLeaves)
{
    std::mt19937 rng(5);
    KeypointSet keys;
    for (int i = 0; i < 3000; ++i)
        keys.Add(i % 2, RandomBytes(rng, DescriptorLength, 255));
    CStoragePools pools;
    CKdTree tree(pools);
    BuildQuietly(tree, keys.Head());
    KeypointSt* result[8];
    for (int q = 0; q < 20; ++q) {
        EXPECT_EQ(tree.FindNeighbours(result, 8, keys[q]), 8);
        // With 1500 candidates per query, the search stops at exactly MaxChecks examined leaves.
        // Results must come out in ascending distSq.
        EXPECT_EQ(tree.CheckCount(), CKdTree::MaxChecks);
        for (int i = 1; i < 8; ++i)
            EXPECT_LE(result[i - 1]->distSq, result[i]->distSq);
    }
}

// Leaves keep small image numbers beside their split data; the neighbours and the
// repeats found must not depend on how the images are numbered, even where two
// numbers share their low 16 bits.
TEST(KdTree, SearchResultsDoNotDependOnHowImagesAreNumbered)
{
    // 65537 and 1 share their low 16 bits. 40000 is above 32767, and the last set sits at that
    // boundary.
    const int numberings[][3] = {{0, 1, 2}, {1, 65537, 2}, {40000, 40001, 40002}, {32767, 7, 32766}};
    struct Found {
        std::vector<int> neighbours;
        int twin;
        bool operator==(const Found& other) const
        {
            return neighbours == other.neighbours && twin == other.twin;
        }
    };
    std::vector<Found> first;
    for (const auto& numbers : numberings) {
        // Reseeding per numbering reproduces the same descriptors and positions, so only the image
        // numbers differ. Results are compared by pointIndex.
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> place(0.0, 2000.0);
        KeypointSet keys;
        for (int i = 0; i < 2000; ++i) {
            // Few distinct bytes: many near and equal descriptors, within scans too.
            KeypointSt* key = keys.Add(numbers[i % 3], RandomBytes(rng, 16, 3));
            key->row = place(rng);
            key->col = place(rng);
            key->scale = 1.0;
        }
        CStoragePools pools;
        CKdTree tree(pools);
        BuildQuietly(tree, keys.Head());
        CKdSearch search(tree);
        std::vector<Found> all;
        for (std::size_t q = 0; q < keys.size(); q += 7) {
            KeypointSt* result[6];
            float distances[6];
            const int found = search.FindNeighbours(result, distances, 6, keys[q]);
            // A twin of -1 means no repeat was noted.
            Found f{{}, search.Twin() != nullptr ? search.Twin()->pointIndex : -1};
            for (int i = 0; i < found; ++i) {
                ASSERT_NE(result[i]->imageIndex, keys[q]->imageIndex) << "query " << q;
                f.neighbours.push_back(result[i]->pointIndex);
            }
            if (search.Twin() != nullptr) {
                ASSERT_EQ(search.Twin()->imageIndex, keys[q]->imageIndex) << "query " << q;
            }
            all.push_back(f);
        }
        if (first.empty()) {
            first = all;
            // At least one repeat must occur in the first set, or the twin comparison would only
            // compare -1 values.
            const auto withTwin = std::count_if(all.begin(), all.end(), [](const Found& f) { return f.twin >= 0; });
            EXPECT_GT(withTwin, 0) << "the set has repeats within scans";
        } else {
            EXPECT_TRUE(all == first) << "images numbered " << numbers[0] << ", " << numbers[1] << ", "
                                      << numbers[2];
        }
    }
}

TEST(KdTree, RebuildReleasesThePreviousTree)
{
    std::mt19937 rng(3);
    KeypointSet keys;
    for (int i = 0; i < 2000; ++i)
        keys.Add(i % 2, RandomBytes(rng, DescriptorLength, 255));
    CStoragePools pools;
    CKdTree tree(pools);
    BuildQuietly(tree, keys.Head());
    const std::size_t once = pools.PoolBytes(kPoolTree);
    BuildQuietly(tree, keys.Head());
    // The pool must not grow on a rebuild, so the memory of the first tree is not kept beside the
    // new one.
    EXPECT_EQ(pools.PoolBytes(kPoolTree), once);
}

}  // namespace
