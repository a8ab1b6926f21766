/*
 * Checks reductions of a whole array to one value: the order in which sums add up, medians of odd
 * and even counts, and where Max and Min report their first extreme. It also checks what Max and
 * Min leave behind on empty input.
 */
#include "ArrayReduce.h"

#include <gtest/gtest.h>

#include <climits>

#include "ArrayFunTestSupport.h"

namespace {

TEST(Reduce, SumsAccumulateInIndexOrder)
{
    // In float, 1e8 + 1 is 1e8: any other order of the three terms gives 1.
    EXPECT_EQ(Sum(Arr<float>({1e8f, 1.0f, -1e8f})), 0.0f);
    // Here 1 + 1e8 is again absorbed into 1e8, so the result is 0 as well. Only adding -1e8 before
    // 1 keeps the 1.
    EXPECT_EQ(Sum(Arr<float>({1.0f, 1e8f, -1e8f})), 0.0f);
    EXPECT_EQ(Sum(Arr<float>({1e8f, -1e8f, 1.0f})), 1.0f);
    EXPECT_EQ(Sum(Arr<int>({INT_MAX, 1})), INT_MIN);  // int sums wrap
    EXPECT_EQ(Sum(CZMRArray<float>()), 0.0f);
    EXPECT_EQ(Sumsq(Arr<float>({1, -2, 3})), 14.0f);
    EXPECT_EQ(Mean(Arr<float>({1, 2, 3, 6})), 3.0f);
    EXPECT_EQ(Norm(Arr<float>({3, -4})), 5.0f);
    // sqrt(2) is computed in double and rounded to float, and Norm must match that value exactly.
    EXPECT_EQ(Norm(Arr<float>({1, 1})), float(std::sqrt(2.0)));
}

TEST(Reduce, Median)
{
    // An even count gives the mean of the two middle values. {4, 1, 3, 2} sorts to 1 2 3 4, giving
    // (2 + 3) / 2 = 2.5, and {5, 5, 1, 9} gives (5 + 5) / 2 = 5.
    const struct {
        std::vector<float> values;
        float median;
    } cases[] = {
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5f},
        {{7}, 7},
        {{5, 5, 1, 9}, 5},
        {{-1, -3}, -2},
    };
    for (const auto& c : cases) {
        CZMRArray<float> a(static_cast<int>(c.values.size()));
        for (int i = 0; i < a.m_nData; ++i)
            a[i] = c.values[i];
        EXPECT_EQ(Median(a), c.median) << ::testing::PrintToString(c.values);
        EXPECT_EQ(Values(a), c.values) << "Median must not reorder its input";
    }
}

TEST(Reduce, MaxAndMinFindTheFirstExtreme)
{
    int index = 99;
    float value = -7;
    // The two 5s tie, and the index reported is 1, the first of them.
    Max(index, value, Arr<float>({1, 5, 5}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, 5.0f);

    Min(index, value, Arr<float>({4, 2, 3, 2}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, 2.0f);

    // All negative: the running extreme must not start from zero.
    EXPECT_EQ(Max(Arr<float>({-3, -1, -2})), -1.0f);
    EXPECT_EQ(Min(Arr<float>({3, 1, 2})), 1.0f);
    EXPECT_EQ(Max(Arr<int>({-9, -4, -4})), -4);

    // The int form behaves the same way: 8 at positions 1 and 2 gives index 1.
    int intIndex = 0;
    int intValue = 0;
    Max(intIndex, intValue, Arr<int>({2, 8, 8, 1}));
    EXPECT_EQ(intIndex, 1);
    EXPECT_EQ(intValue, 8);
}

TEST(Reduce, MaxAndMinOfEmptyLeaveTheValue)
{
    int index = 3;
    float value = 42;
    // On an empty array, index becomes -1 and value keeps its earlier 42.
    Max(index, value, CZMRArray<float>());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(value, 42.0f);
    index = 3;
    Min(index, value, CZMRArray<float>());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(value, 42.0f);
}

}  // namespace
