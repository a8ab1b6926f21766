/*
 * Checks how CBundleAdjust::GetBestNextImage chooses the reference image and the next image to
 * place. Each case fills a square match-count table, the group flags and the placed flags, then
 * compares the returned flag and the two indices the call writes. The cases cover adding both
 * directions of a count, breaking ties, keeping to the group, and leaving ref and next untouched
 * when no pair qualifies.
 */
#include "BundleAdjust.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies each value to the same index of a new flag array, e.g. {1, 0, 1} gives flags[0] = 1,
// flags[1] = 0, flags[2] = 1.
CZMRArray<int> Flags(const std::vector<int>& values)
{
    CZMRArray<int> flags(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        flags[static_cast<int>(i)] = values[i];
    return flags;
}

struct NextImageCase {
    const char* name;
    std::vector<std::vector<int>> counts;  // counts[a][b]: matches found from a to b
    std::vector<int> group;
    std::vector<int> placed;
    bool found;
    // ref and next also start at -7 in the test, so expecting -7 checks that a failed search
    // writes neither of them.
    int ref, next;  // -7: left untouched
};

void PrintTo(const NextImageCase& c, std::ostream* os) { *os << c.name; }

// In the first case nothing is placed: image 2 has the most matches in rows and columns together
// (40 + 39 = 79) and its best partner is 3 (30 + 30), so ref is 2 and next is 3.
const NextImageCase kNextImageCases[] = {
    {"FirstIsMostMatchedThenItsBestPartner",
     {{0, 5, 0, 0}, {5, 0, 9, 0}, {1, 9, 0, 30}, {0, 0, 30, 0}},
     {1, 1, 1, 1},
     {0, 0, 0, 0},
     true, 2, 3},
    {"BothDirectionsCount",  // 0-1: 3 + 8 beats 0-2: 10 + 0
     {{0, 3, 10}, {8, 0, 0}, {0, 0, 0}},
     {1, 1, 1},
     {1, 0, 0},
     true, 0, 1},
    {"TiesGoToTheLowestIndices",
     {{0, 4, 4, 0}, {4, 0, 0, 4}, {4, 0, 0, 4}, {0, 4, 4, 0}},
     {1, 1, 1, 1},
     {0, 0, 0, 0},
     true, 0, 1},
    {"PlacedTieKeepsTheFirstPairFound",
     {{0, 6, 0, 6}, {6, 0, 0, 0}, {0, 0, 0, 0}, {6, 0, 0, 0}},
     {1, 1, 1, 1},
     {1, 0, 1, 0},
     true, 0, 1},
    {"BestPairWithAnyPlacedImage",
     {{0, 2, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 7}, {0, 0, 7, 0}},
     {1, 1, 1, 1},
     {1, 0, 1, 0},
     true, 2, 3},
    {"OnlyGroupImagesCount",  // image 3 matches most but is in another group
     {{0, 2, 1, 50}, {2, 0, 0, 50}, {1, 0, 0, 0}, {50, 50, 0, 0}},
     {1, 1, 1, 0},
     {0, 0, 0, 0},
     true, 0, 1},
    {"UnplacedOutsideTheGroupIsNeverNext",
     {{0, 0, 1, 50}, {0, 0, 0, 0}, {1, 0, 0, 0}, {50, 0, 0, 0}},
     {1, 0, 1, 0},
     {1, 0, 0, 0},
     true, 0, 2},
    {"NoMatchWithThePlacedImages",
     {{0, 0, 0}, {0, 0, 4}, {0, 4, 0}},
     {1, 1, 1},
     {1, 0, 0},
     false, -7, -7},
    {"NoMatchesAtAll",
     {{0, 0}, {0, 0}},
     {1, 1},
     {0, 0},
     false, -7, -7},
};

class NextImageTest : public testing::TestWithParam<NextImageCase> {};

TEST_P(NextImageTest, ChoosesRefAndNext)
{
    const NextImageCase& c = GetParam();
    std::vector<CImageFile<float>> files;
    CBundleAdjust adjuster(files);
    const int n = static_cast<int>(c.counts.size());
    // The table is written straight into the adjuster with no image files, so m_nImages must be
    // set to the table's size by hand.
    adjuster.m_nImages = n;
    adjuster.m_nMatches.Create(n, n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            adjuster.m_nMatches(a, b) = c.counts[a][b];

    int ref = -7, next = -7;
    EXPECT_EQ(adjuster.GetBestNextImage(ref, next, Flags(c.group), Flags(c.placed)), c.found);
    EXPECT_EQ(ref, c.ref);
    EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextImageTest, testing::ValuesIn(kNextImageCases),
                         [](const testing::TestParamInfo<NextImageCase>& info) { return info.param.name; });

}  // namespace
