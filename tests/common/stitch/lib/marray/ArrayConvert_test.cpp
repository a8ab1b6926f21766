/*
 * Tests Convert between byte, int, float and bool arrays and from std::vector. Converting float to
 * byte truncates toward zero and keeps the low 8 bits, with no clamping. The destination takes the
 * source's shape, and an empty vector gives an array with no dimensions.
 */
#include "ArrayConvert.h"

#include <gtest/gtest.h>

#include "ArrayFunTestSupport.h"

namespace {

TEST(Convert, FloatToBytesKeepsTheLowEightBitsOfTheTruncation)
{
    const CZMRArray<float> a = Arr<float>({255.9f, 256.0f, 300.7f, -1.5f, 0.99f, 1e10f});
    CZMRArray<unsigned char> bytes;
    Convert(bytes, a);
    // 300.7 truncates to 300, whose low byte is 44; -1.5 truncates to -1, which wraps to 255.
    EXPECT_EQ(Values(bytes), (std::vector<unsigned char>{255, 0, 44, 255, 0, 0}));

    CZMRArray<int> ints;
    Convert(ints, a);
    // For 1e10, beyond the int range, the test expects INT_MIN.
    EXPECT_EQ(Values(ints), (std::vector<int>{255, 256, 300, -1, 0, INT_MIN}));
}

TEST(Convert, EveryOtherPair)
{
    CZMRArray<unsigned char> bytes;
    Convert(bytes, Arr<int>({257, -1, 128}));
    EXPECT_EQ(Values(bytes), (std::vector<unsigned char>{1, 255, 128}));

    CZMRArray<float> floats;
    Convert(floats, Arr<int>({-3, 16777217}));
    // 16777217 needs 25 bits and float holds 24, so it becomes 16777216.
    EXPECT_EQ(Values(floats), (std::vector<float>{-3.0f, 16777216.0f}));
    Convert(floats, Arr<unsigned char>({0, 200}));
    EXPECT_EQ(Values(floats), (std::vector<float>{0, 200}));

    CZMRArray<int> ints;
    Convert(ints, Arr<unsigned char>({255, 7}));
    EXPECT_EQ(Values(ints), (std::vector<int>{255, 7}));

    const CZMRArray<bool> flags = Arr<bool>({true, false});
    Convert(floats, flags);
    EXPECT_EQ(Values(floats), (std::vector<float>{1, 0}));
    Convert(ints, flags);
    EXPECT_EQ(Values(ints), (std::vector<int>{1, 0}));
    Convert(bytes, flags);
    EXPECT_EQ(Values(bytes), (std::vector<unsigned char>{1, 0}));
}

TEST(Convert, KeepsTheShape)
{
    CMatrix<float> m(2, 3);
    CZMRArray<int> out = Arr<int>({1});
    // out starts with a single element and ends with m's 2 x 3 shape.
    Convert(out, m);
    EXPECT_EQ(Dims(out), (std::vector<int>{2, 3}));
}

TEST(Convert, FromVectors)
{
    CZMRArray<float> floats;
    Convert(floats, std::vector<float>{1.5f, -2});
    EXPECT_EQ(Dims(floats), std::vector<int>{2});
    EXPECT_EQ(Values(floats), (std::vector<float>{1.5f, -2}));

    CZMRArray<int> ints = Arr<int>({9, 9, 9});
    Convert(ints, std::vector<int>{});
    EXPECT_TRUE(ints.isEmpty());
    // An empty source leaves the array with no dimensions at all, not one dimension of length 0.
    EXPECT_EQ(ints.m_nDims, 0);

    CZMRArray<bool> flags;
    Convert(flags, std::vector<bool>{false, true, true});
    EXPECT_EQ(Values(flags), (std::vector<bool>{false, true, true}));
}

}  // namespace
