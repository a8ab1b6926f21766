/*
 * Tests for CMatrix and ZMR::CImage: their shape accessors, row-major element addressing, row and
 * column extraction, eye, deep copies, and how assigning a CZMRArray of any rank folds its
 * dimensions into two for a matrix or three for an image. The helpers Dims and Values read the
 * public members m_pDims, m_nDims, m_pData and m_nData directly, so each check compares a whole
 * shape or a whole buffer as one vector.
 */
#include "Image.h"
#include "Matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class A>
std::vector<int> Dims(const A& a)
{
    return std::vector<int>(a.m_pDims, a.m_pDims + a.m_nDims);
}

// Takes CZMRArray<int>, which is what size() returns and what an int matrix is passed as, so one
// helper serves shapes and contents.
std::vector<int> Values(const CZMRArray<int>& a)
{
    return std::vector<int>(a.m_pData, a.m_pData + a.m_nData);
}

// Filling through the flat index puts the rows {1, 2, 3} and {4, 5, 6} in place, because storage
// is row-major.
CMatrix<float> Rows123456()
{
    CMatrix<float> m(2, 3);
    for (int i = 0; i < 6; ++i)
        m[i] = float(i + 1);
    return m;
}

TEST(Matrix, ShapeAccessorsAndZeros)
{
    CMatrix<float> m(2, 3);
    EXPECT_EQ(m.nRows(), 2);
    EXPECT_EQ(m.nCols(), 3);
    EXPECT_EQ(m.rowStride(), 3);
    EXPECT_EQ(Values(m.size()), (std::vector<int>{2, 3}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m[i], 0.0f);

    CMatrix<float> empty;
    EXPECT_EQ(empty.nRows(), 0);
    EXPECT_EQ(empty.nCols(), 0);
    EXPECT_EQ(Values(empty.size()), (std::vector<int>{0, 0}));

    CMatrix<int> zeroRows(0, 4);
    // A 0 x 4 matrix holds no elements, and it is expected to report 0 columns rather than the 4
    // it was given.
    EXPECT_EQ(zeroRows.nCols(), 0) << "no elements reads as empty";
}

TEST(Matrix, ElementAddressingRowAndCol)
{
    CMatrix<float> m = Rows123456();
    // Element (1, 2) of a 2 x 3 matrix sits at flat index 1 * 3 + 2 = 5, which holds 6.
    EXPECT_EQ(m(1, 2), 6.0f);
    // Row 1 starts one row stride of 3 into the buffer.
    EXPECT_EQ(m.elementReference(1, 0), m.m_pData + 3);
    CMatrix<float> r = m.row(1);
    EXPECT_EQ(Dims(r), (std::vector<int>{1, 3}));
    EXPECT_EQ(r(0, 0), 4.0f);
    EXPECT_EQ(r(0, 2), 6.0f);
    CMatrix<float> c = m.col(2);
    EXPECT_EQ(Dims(c), (std::vector<int>{2, 1}));
    EXPECT_EQ(c(0, 0), 3.0f);
    EXPECT_EQ(c(1, 0), 6.0f);
}

TEST(Matrix, AssignmentFromArraysFoldsToTwoDims)
{
    CMatrix<float> m;
    m = CZMRArray<float>(4);
    // A one-dimensional array of 4 becomes a single 1 x 4 row.
    EXPECT_EQ(Dims(m), (std::vector<int>{1, 4}));
    CZMRArray<float> a;
    const int dims[3] = {2, 3, 4};
    a.Create(dims, 3);
    m = a;
    // The trailing dimensions fold into the column count: 2 x 3 x 4 gives 2 rows of 3 * 4 = 12.
    EXPECT_EQ(Dims(m), (std::vector<int>{2, 12}));
    CMatrix<float> fromTemporary(CZMRArray<float>(5));
    EXPECT_EQ(Dims(fromTemporary), (std::vector<int>{1, 5}));
}

TEST(Matrix, EyeKeepsShape)
{
    CMatrix<int> m(2, 3);
    m = 5;
    m.eye();
    // eye overwrites the 5s, writing 1 on the diagonal of this non-square matrix and 0 elsewhere,
    // and keeps the 2 x 3 shape.
    EXPECT_EQ(Values(m), (std::vector<int>{1, 0, 0, 0, 1, 0}));
    CMatrix<int> empty;
    empty.eye();
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Matrix, CopiesAreIndependent)
{
    CMatrix<float> a = Rows123456();
    CMatrix<float> b(a);
    CMatrix<float> c;
    c = a;
    b(0, 0) = 100;
    c(0, 1) = 200;
    EXPECT_EQ(a(0, 0), 1.0f);
    EXPECT_EQ(a(0, 1), 2.0f);
    // Self-assignment must leave the data intact.
    a = a;
    EXPECT_EQ(a(1, 2), 6.0f);
}

TEST(Image, ShapeAccessorsAndAddressing)
{
    ZMR::CImage<float> im(2, 3, 3);
    EXPECT_EQ(im.rowStride(), 9);
    EXPECT_EQ(im.colStride(), 3);
    im(1, 2, 0) = 7;
    // Pixel (1, 2, 0) is at 1 * rowStride 9 + 2 * colStride 3 + 0 = 15.
    EXPECT_EQ(im[15], 7.0f);
    EXPECT_EQ(im.pixelReference(1, 2, 0), im.m_pData + 15);
    EXPECT_EQ(Values(im.size()), (std::vector<int>{2, 3, 3}));

    ZMR::CImage<unsigned char> empty;
    EXPECT_EQ(empty.nRows(), 0);
    EXPECT_EQ(empty.nCols(), 0);
    EXPECT_EQ(empty.nBands(), 0);
    EXPECT_EQ(Values(empty.size()), (std::vector<int>{0, 0, 0}));
}

TEST(Image, AssignmentFromArraysFoldsToThreeDims)
{
    struct Case {
        std::vector<int> source;
        std::vector<int> image;
    };
    // A 1-D source becomes one row with one band, a 2-D source gets one band, and 4-D folds its
    // last two dimensions into the bands: 4 * 5 = 20.
    const Case cases[] = {
        {{4}, {1, 4, 1}},
        {{3, 5}, {3, 5, 1}},
        {{2, 3, 4, 5}, {2, 3, 20}},
    };
    for (const Case& c : cases) {
        CZMRArray<int> a;
        a.Create(c.source.data(), int(c.source.size()));
        ZMR::CImage<int> im;
        im = a;
        EXPECT_EQ(Dims(im), c.image);
    }
}

TEST(Image, CopiesAreIndependent)
{
    ZMR::CImage<unsigned char> a(2, 2, 3);
    a(1, 1, 2) = 9;
    ZMR::CImage<unsigned char> b(a);
    b(1, 1, 2) = 1;
    EXPECT_EQ(a(1, 1, 2), 9);
    EXPECT_EQ(b(1, 1, 2), 1);
}

}  // namespace
