/*
 * Tests Sort, SortIndex, SortValue and the CSort record. Sorting is stable in both directions,
 * results are flat arrays whatever the input's shape, and records compare on their value alone.
 */
#include "Sort.h"

#include <gtest/gtest.h>

#include "ArrayFunTestSupport.h"

namespace {

TEST(Sort, TiesKeepTheirOrderInBothDirections)
{
    const struct {
        std::vector<float> values;
        bool ascending;
        std::vector<float> sorted;
        std::vector<int> indices;
    } cases[] = {
        {{3, 1, 2}, true, {1, 2, 3}, {1, 2, 0}},
        {{3, 1, 2}, false, {3, 2, 1}, {0, 2, 1}},
        {{2, 1, 2, 1}, true, {1, 1, 2, 2}, {1, 3, 0, 2}},
        {{2, 1, 2, 1}, false, {2, 2, 1, 1}, {0, 2, 1, 3}},  // not a reversed ascending sort
        {{5, 5, 5}, false, {5, 5, 5}, {0, 1, 2}},
        {{}, true, {}, {}},
    };
    // In {2, 1, 2, 1} descending, the tied 2s keep order 0 then 2; reversing the ascending result
    // would give 2 then 0.
    for (const auto& c : cases) {
        CZMRArray<float> a(static_cast<int>(c.values.size()));
        for (int i = 0; i < a.m_nData; ++i)
            a[i] = c.values[i];
        CZMRArray<int> indices;
        CZMRArray<float> sorted;
        Sort(indices, sorted, a, c.ascending);
        const std::string label = ::testing::PrintToString(c.values) + (c.ascending ? " up" : " down");
        EXPECT_EQ(Values(sorted), c.sorted) << label;
        EXPECT_EQ(Values(indices), c.indices) << label;
    }
}

TEST(Sort, ResultsAreFlatWhateverTheInputShape)
{
    const CMatrix<int> m = Mat<int>(2, 2, {4, 3, 2, 1});
    // The 2 x 2 matrix yields a one-dimensional array of 4 indices into its flat data.
    const CZMRArray<int> order = SortIndex(m, true);
    EXPECT_EQ(Dims(order), std::vector<int>{4});
    EXPECT_EQ(Values(order), (std::vector<int>{3, 2, 1, 0}));

    CMatrix<float> values = Mat<float>(2, 2, {4, 3, 2, 1});
    SortValue(values, values, true);  // the input may be the destination
    EXPECT_EQ(Dims(values), std::vector<int>{4});
    EXPECT_EQ(Values(values), (std::vector<float>{1, 2, 3, 4}));
}

TEST(Sort, RecordsCompareByValueOnly)
{
    // The second field plays no part in ordering, so records with equal values are neither less
    // nor greater than each other.
    const CSort<float> low{1.0f, 9};
    const CSort<float> high{2.0f, 0};
    const CSort<float> sameAsLow{1.0f, 0};
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(high > low);
    EXPECT_FALSE(low < sameAsLow);
    EXPECT_FALSE(sameAsLow < low);
    EXPECT_FALSE(low > sameAsLow);
}

}  // namespace
