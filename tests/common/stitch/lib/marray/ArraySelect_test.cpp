/*
 * Checks copying parts of arrays. Select, SelectRow and SelectCols take elements, blocks, rows or
 * listed columns out of an array. Copy and Add place a block of one matrix or N-dimensional array
 * into another, cut at the destination's edges. Blocks are given by first and last positions, both
 * inclusive, and results read as if from an unchanged source even when source and destination are
 * the same array. Swap exchanges whole buffers and shapes.
 */
#include "ArraySelect.h"

#include <gtest/gtest.h>

#include "ArrayFunTestSupport.h"

namespace {

// 4 x 4 holding 0 ... 15 in row-major order.
CMatrix<float> Counting4x4()
{
    CMatrix<float> m(4, 4);
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    return m;
}

TEST(Select, ElementsRowsColumnsAndBlocks)
{
    const CMatrix<float> m = Counting4x4();
    CZMRArray<float> flat;
    // Flat positions 5 to 7 inclusive give three elements.
    Select(flat, m, 5, 7);
    EXPECT_EQ(Dims(flat), std::vector<int>{3});
    EXPECT_EQ(Values(flat), (std::vector<float>{5, 6, 7}));

    CMatrix<float> block;
    // The arguments are first row, first column, last row, last column. Rows 1 to 2 and columns 2
    // to 3 of the counting matrix give 6 7 10 11.
    Select(block, m, 1, 2, 2, 3);
    EXPECT_EQ(Dims(block), (std::vector<int>{2, 2}));
    EXPECT_EQ(Values(block), (std::vector<float>{6, 7, 10, 11}));

    CMatrix<float> row;
    SelectRow(row, m, 3);
    EXPECT_EQ(Dims(row), (std::vector<int>{1, 4}));
    EXPECT_EQ(Values(row), (std::vector<float>{12, 13, 14, 15}));

    CMatrix<float> cols;
    // Columns may repeat and come in any order. Row 1 holds 4 5 6 7, so columns 3, 0, 3 give 7 4
    // 7.
    SelectCols(cols, m, Arr<int>({3, 0, 3}));
    EXPECT_EQ(Dims(cols), (std::vector<int>{4, 3}));
    EXPECT_EQ(Values(cols.row(1)), (std::vector<float>{7, 4, 7}));

    const CMatrix<int> points = Mat<int>(2, 3, {1, 2, 3, 4, 5, 6});
    CMatrix<int> picked;
    SelectCols(picked, points, Arr<int>({2}));
    EXPECT_EQ(Values(picked), (std::vector<int>{3, 6}));
}

TEST(Select, SourceMayBeTheDestination)
{
    CMatrix<float> m = Counting4x4();
    // Rows 2 to 3 and columns 1 to 2 give 9 10 13 14, written over the matrix they came from.
    Select(m, m, 2, 1, 3, 2);
    EXPECT_EQ(Values(m), (std::vector<float>{9, 10, 13, 14}));
    SelectCols(m, m, Arr<int>({1}));
    EXPECT_EQ(Values(m), (std::vector<float>{10, 14}));
    CZMRArray<float> a = Arr<float>({1, 2, 3});
    Select(a, a, 1, 2);
    EXPECT_EQ(Values(a), (std::vector<float>{2, 3}));
}

TEST(BlockCopy, CutAtTheDestinationEdges)
{
    CMatrix<float> dst(4, 4);
    const CMatrix<float> src = Mat<float>(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The whole 3 x 3 source placed at (2, 2) of a 4 x 4 keeps only its top-left 2 x 2, which is 1
    // 2 over 4 5.
    Copy(dst, 2, 2, src, 0, 0, 2, 2);
    EXPECT_EQ(Values(dst), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5}));

    CMatrix<float> whole(2, 3);
    Copy(whole, 0, 1, src);
    EXPECT_EQ(Values(whole), (std::vector<float>{0, 1, 2, 0, 4, 5}));

    // Source row 2, which is 7 8 9, is added into row 1, which was 0 4 5.
    Add(whole, 1, 0, src, 2, 0, 2, 2);
    EXPECT_EQ(Values(whole), (std::vector<float>{0, 1, 2, 7, 12, 14}));
    Add(whole, 0, 0, src);
    EXPECT_EQ(Values(whole), (std::vector<float>{1, 3, 5, 11, 17, 20}));

    CMatrix<int> ints(2, 2);
    // Row 0, column 1 to row 0, column 1 is the single element 8.
    Copy(ints, 0, 0, Mat<int>(1, 2, {7, 8}), 0, 1, 0, 1);
    EXPECT_EQ(Values(ints), (std::vector<int>{8, 0, 0, 0}));

    CMatrix<float> untouched(2, 2);
    // An empty source leaves the destination unchanged.
    Copy(untouched, 1, 1, CMatrix<float>());
    EXPECT_EQ(Values(untouched), (std::vector<float>{0, 0, 0, 0}));
}

TEST(BlockCopy, OverlappingBlockOfTheSameMatrix)
{
    CMatrix<float> m = Counting4x4();
    // The top-left 3 x 3 block moves down and right by one. Row 1 becomes 4 followed by the
    // original row 0's 0 1 2, so earlier writes do not disturb later reads.
    Copy(m, 1, 1, m, 0, 0, 2, 2);
    EXPECT_EQ(Values(m.row(1)), (std::vector<float>{4, 0, 1, 2}));
    EXPECT_EQ(Values(m.row(3)), (std::vector<float>{12, 8, 9, 10}));

    CMatrix<float> r = Mat<float>(1, 4, {1, 2, 3, 4});
    // Adding columns 0 to 2 into columns 1 to 3 uses the original 1 2 3, giving 1, 2+1, 3+2, 4+3.
    Add(r, 0, 1, r, 0, 0, 0, 2);
    EXPECT_EQ(Values(r), (std::vector<float>{1, 3, 5, 7}));
}

TEST(NdCopy, BlockIsCutAtTheFarEdgesInRowMajorOrder)
{
    // B: 2 x 3 x 2 holding 1 ... 12.
    CZMRArray<float> B;
    const int bDims[3] = {2, 3, 2};
    B.Create(bDims, 3);
    for (int i = 0; i < 12; ++i)
        B[i] = float(i + 1);
    CZMRArray<float> A;
    const int aDims[3] = {2, 2, 2};
    A.Create(aDims, 3);
    // Whole of B from (0, 0, 0) at A's (1, 0, 1): only 1 x 2 x 1 fits.
    Copy(A, Arr<int>({1, 0, 1}), B, Arr<int>({0, 0, 0}), Arr<int>({1, 2, 1}));
    // A's (1, 0, 1) and (1, 1, 1) are flat 5 and 7, and they receive B's (0, 0, 0) and (0, 1, 0),
    // which are 1 and 3.
    EXPECT_EQ(Values(A), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 3}));

    A.zeros();
    // The last position is B's far corner (1, 2, 1), so a start of (0, 1, 0) takes a 2 x 2 x 2
    // block that fills A: B's 3 4 5 6, then 9 10 11 12.
    Copy(A, Arr<int>({0, 0, 0}), B, Arr<int>({0, 1, 0}), Arr<int>({1, 2, 1}));
    EXPECT_EQ(Values(A), (std::vector<float>{3, 4, 5, 6, 9, 10, 11, 12}));
}

TEST(NdCopy, ElementTypesAndBlocksOutsideTheDestination)
{
    CZMRArray<unsigned char> A(4);
    // Positions 0 to 2 of the source are three values, but only two fit after A's start of 2.
    Copy(A, Arr<int>({2}), Arr<unsigned char>({7, 8, 9}), Arr<int>({0}), Arr<int>({2}));
    EXPECT_EQ(Values(A), (std::vector<unsigned char>{0, 0, 7, 8}));
    // A start of 4 is past A's last position, so nothing is copied.
    Copy(A, Arr<int>({4}), Arr<unsigned char>({1}), Arr<int>({0}), Arr<int>({0}));
    EXPECT_EQ(Values(A), (std::vector<unsigned char>{0, 0, 7, 8}));

    CZMRArray<int> ints(3);
    ints[0] = 1;
    ints[1] = 2;
    Copy(ints, Arr<int>({1}), ints, Arr<int>({0}), Arr<int>({1}));  // overlapping, same array
    EXPECT_EQ(Values(ints), (std::vector<int>{1, 1, 2}));
}

TEST(NdCopyDeathTest, PositionCountsMustAgree)
{
    CZMRArray<float> A(4);
    CMatrix<float> B(3, 3);
    // startB names two dimensions, startA one: the walks differ in length.
    EXPECT_DEATH(Copy(A, Arr<int>({0}), B, Arr<int>({0, 0}), Arr<int>({1, 1})),
                 "Assertion failed: nCount1 == nCount2, file common/stitch/lib/marray/ArrayFun, line [0-9]+");
}

TEST(Swap, ExchangesBuffersWithoutCopying)
{
    CZMRArray<float> a = Arr<float>({1, 2});
    CMatrix<float> b(2, 3);
    const float* aData = a.m_pData;
    const float* bData = b.m_pData;
    // Swap trades data pointers, so the buffers move without copying and each array takes the
    // other's shape and count.
    Swap(a, b);
    EXPECT_EQ(a.m_pData, bData);
    EXPECT_EQ(b.m_pData, aData);
    EXPECT_EQ(Dims(a), (std::vector<int>{2, 3}));
    EXPECT_EQ(Dims(b), std::vector<int>{2});
    EXPECT_EQ(a.m_nData, 6);

    float x = 1, y = 2;
    Swap(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 1.0f);
}

}  // namespace
