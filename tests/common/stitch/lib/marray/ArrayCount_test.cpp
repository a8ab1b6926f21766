/*
 * Tests CArrayCount, which walks a box of positions inside an array in row-major order. Create
 * takes the first corner, the last corner (inclusive) and the stride of each dimension, and
 * returns the number of positions. IncCount steps m_count and m_offset, and after the last
 * position both wrap back to the first corner.
 */
#include "ArrayCount.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

CZMRArray<int> Ints(std::initializer_list<int> values)
{
    CZMRArray<int> a(int(values.size()));
    int i = 0;
    for (int v : values)
        a[i++] = v;
    return a;
}

TEST(ArrayCount, WalksTheBoxInRowMajorOrderAndWraps)
{
    CArrayCount count;
    // Rows 0..1 and columns 0..2 give 2 x 3 = 6 positions; the stride 3 of a row puts (1, 0) at
    // offset 3.
    const int n = count.Create(Ints({0, 0}), Ints({1, 2}), Ints({3, 1}));
    ASSERT_EQ(n, 6);
    std::vector<std::vector<int>> positions;
    std::vector<int> offsets;
    for (int i = 0; i < n; ++i) {
        positions.push_back({count.m_count[0], count.m_count[1]});
        offsets.push_back(count.m_offset);
        count.IncCount();
    }
    EXPECT_EQ(positions, (std::vector<std::vector<int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(count.m_count[0], 0);
    EXPECT_EQ(count.m_count[1], 0);
    EXPECT_EQ(count.m_offset, 0);
}

TEST(ArrayCount, OffsetsOfAnInnerBox)
{
    // Box rows 1..2, columns 2..3, bands 0..1 of a 4 x 5 x 2 array.
    CArrayCount count;
    // Strides 10, 2 and 1 are those of a 4 x 5 x 2 array; the first corner (1, 2, 0) sits at 1 x
    // 10 + 2 x 2 = 14, and the box holds 2 x 2 x 2 = 8 positions.
    const int n = count.Create(Ints({1, 2, 0}), Ints({2, 3, 1}), Ints({10, 2, 1}));
    ASSERT_EQ(n, 8);
    std::vector<int> offsets;
    for (int i = 0; i < n; ++i) {
        offsets.push_back(count.m_offset);
        count.IncCount();
    }
    EXPECT_EQ(offsets, (std::vector<int>{14, 15, 16, 17, 24, 25, 26, 27}));
    // After the eighth step the offset wraps to the first corner's 14, not to 0.
    EXPECT_EQ(count.m_offset, 14);
}

}  // namespace
