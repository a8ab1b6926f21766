/*
 * Tests the matrix routines: the product through operator* and Multiply, Transpose, Diag, Dot,
 * Cross, column sums and means, and the assertions that reject mismatched shapes. Values are laid
 * out row by row, as the expected vectors show. The destination of Multiply or Transpose may also
 * be one of its inputs.
 */
#include "MatrixFun.h"

#include <gtest/gtest.h>

#include "ArrayFunTestSupport.h"

namespace {

TEST(MatrixFun, MultiplyGivesTheProduct)
{
    const CMatrix<float> a = Mat<float>(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix<float> b = Mat<float>(3, 2, {7, 8, 9, 10, 11, 12});
    const CMatrix<float> p = a * b;
    EXPECT_EQ(Dims(p), (std::vector<int>{2, 2}));
    // p(0, 0) = 1 * 7 + 2 * 9 + 3 * 11 = 58.
    EXPECT_EQ(Values(p), (std::vector<float>{58, 64, 139, 154}));

    const CMatrix<float> column = Mat<float>(3, 1, {1, 0, -1});
    // (1 - 3, 4 - 6) = (-2, -2).
    EXPECT_EQ(Values(a * column), (std::vector<float>{-2, -2}));
}

TEST(MatrixFun, ProductSumsInOrderOfTheSharedDimension)
{
    // (1e8 + 1) - 1e8 is 0 in float; summing in another order would give 1.
    const CMatrix<float> row = Mat<float>(1, 3, {1e8f, 1, -1e8f});
    const CMatrix<float> ones = Mat<float>(3, 1, {1, 1, 1});
    EXPECT_EQ((row * ones)[0], 0.0f);
}

TEST(MatrixFun, DestinationMayBeAnOperand)
{
    CMatrix<float> a = Mat<float>(2, 2, {1, 2, 3, 4});
    const CMatrix<float> b = Mat<float>(2, 2, {0, 1, 1, 0});
    // Multiplying by the swap matrix b exchanges a's columns, and b times c exchanges c's rows;
    // the results must match the product of the inputs as they were before the call.
    Multiply(a, a, b);
    EXPECT_EQ(Values(a), (std::vector<float>{2, 1, 4, 3}));
    CMatrix<float> c = Mat<float>(2, 2, {1, 2, 3, 4});
    Multiply(c, b, c);
    EXPECT_EQ(Values(c), (std::vector<float>{3, 4, 1, 2}));

    CMatrix<float> t = Mat<float>(2, 3, {1, 2, 3, 4, 5, 6});
    // Transposing in place also changes the shape from 2 x 3 to 3 x 2.
    Transpose(t, t);
    EXPECT_EQ(Dims(t), (std::vector<int>{3, 2}));
    EXPECT_EQ(Values(t), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

TEST(MatrixFun, TransposeAndDiag)
{
    const CMatrix<float> row = Mat<float>(1, 3, {1, 2, 3});
    const CMatrix<float> column = Transpose(row);
    EXPECT_EQ(Dims(column), (std::vector<int>{3, 1}));
    EXPECT_EQ(Values(column), (std::vector<float>{1, 2, 3}));

    const CMatrix<float> d = Diag(Arr<float>({2, -1}));
    EXPECT_EQ(Dims(d), (std::vector<int>{2, 2}));
    EXPECT_EQ(Values(d), (std::vector<float>{2, 0, 0, -1}));
    // An empty array gives an empty matrix.
    EXPECT_TRUE(Diag(CZMRArray<float>()).isEmpty());
}

TEST(MatrixFun, DotCrossAndColumnMeans)
{
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(Dot(Mat<float>(3, 1, {1, 2, 3}), Mat<float>(3, 1, {4, -5, 6})), 12.0f);

    const CMatrix<float> x = Mat<float>(3, 1, {1, 0, 0});
    const CMatrix<float> y = Mat<float>(3, 1, {0, 1, 0});
    EXPECT_EQ(Values(Cross(x, y)), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Values(Cross(y, x)), (std::vector<float>{0, 0, -1}));
    // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3).
    EXPECT_EQ(Values(Cross(Mat<float>(3, 1, {1, 2, 3}), Mat<float>(3, 1, {4, 5, 6}))),
              (std::vector<float>{-3, 6, -3}));

    // Three 2-D points, one per column.
    const CMatrix<float> points = Mat<float>(2, 3, {0, 2, 4, 1, 1, 7});
    // ColSum adds the columns into one 2 x 1 column: 0 + 2 + 4 = 6 and 1 + 1 + 7 = 9; ColMean
    // divides these by the three points.
    const CMatrix<float> sum = ColSum(points);
    EXPECT_EQ(Dims(sum), (std::vector<int>{2, 1}));
    EXPECT_EQ(Values(sum), (std::vector<float>{6, 9}));
    EXPECT_EQ(Values(ColMean(points)), (std::vector<float>{2, 3}));
}

TEST(MatrixFunDeathTest, ShapeAssertionsNameTheCondition)
{
    const CMatrix<float> three(3, 1), two(2, 1), wide(3, 2);
    const std::string prefix = "Assertion failed: ";
    const std::string suffix = ", file common/stitch/lib/marray/MatrixFun, line [0-9]+";
    // Each call breaks exactly one shape rule, and the message must quote that rule's condition:
    // Dot needs column vectors with equal row counts, Cross needs 3 x 1 vectors, and a product
    // needs M1's column count to equal M2's row count.
    EXPECT_DEATH(Dot(three, two), prefix + "M1.nRows\\(\\) == M2.nRows\\(\\)" + suffix);
    EXPECT_DEATH(Dot(wide, three), prefix + "M1.nCols\\(\\) == 1" + suffix);
    EXPECT_DEATH(Dot(three, wide), prefix + "M2.nCols\\(\\) == 1" + suffix);
    EXPECT_DEATH(Cross(two, three), prefix + "a.nRows\\(\\) == 3" + suffix);
    EXPECT_DEATH(Cross(three, two), prefix + "b.nRows\\(\\) == 3" + suffix);
    EXPECT_DEATH(Cross(wide, three), prefix + "a.nCols\\(\\) == 1" + suffix);
    EXPECT_DEATH(Cross(three, wide), prefix + "b.nCols\\(\\) == 1" + suffix);
    EXPECT_DEATH(wide * wide, prefix + "M1.nCols\\(\\) == M2.nRows\\(\\)" + suffix);
}

}  // namespace
