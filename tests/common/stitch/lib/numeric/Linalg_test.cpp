/*
 * Tests the float linear algebra routines: the square and least-squares solvers, Givens QR, the
 * symmetric eigen solver, the SVD with the inverse built on it, closed-form 2x2 and 3x3 inverses
 * and determinants, and the transpose operator. Inputs come from the matrix test support helpers,
 * either as literal row-major values or as random matrices with chosen eigenvalues or singular
 * values. Where signs or column order are free, results are checked by rebuilding the input from
 * the outputs rather than against fixed values. Death tests pin the assertion text that each
 * solver raises on inconsistent shapes.
 */
#include "Linalg.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../marray/MatrixTestSupport.h"
#include "ArrayFun.h"
#include "Matrixf.h"

namespace {

// Rebuilds U diag(S) V^T as a sum over the k = S.nData() singular values, reading only the first k
// columns of U and V, so a square 4x4 U and a tall 4x2 U rebuild the same matrix. The result is
// U.nRows() by V.nRows() and relies on a new CMatrix starting at zero, as the residual check in
// the least-squares test also does.
CMatrix<float> Reconstruct(const CMatrix<float>& U, const CZMRArray<float>& S, const CMatrix<float>& V)
{
    const int k = S.nData();
    CMatrix<float> M(U.nRows(), V.nRows());
    for (int r = 0; r < M.nRows(); ++r)
        for (int c = 0; c < M.nCols(); ++c)
            for (int j = 0; j < k; ++j)
                M(r, c) += U(r, j) * S[j] * V(c, j);
    return M;
}

// ---- SolveLinearSystem and SolveLeastSquares ----

struct SolveCase {
    const char* name;
    int n;
    // A holds n*n values in row-major order, as the flat index A[i] reads them. For the 3x3 case,
    // row 0 times x gives 2*2 + 1*3 + (-1)*(-1) = 8 = b[0].
    std::vector<float> A;
    std::vector<float> b;
    std::vector<float> x;
};

TEST(SolveLinearSystem, SolvesTheGivenSystems)
{
    const std::vector<SolveCase> cases = {
        {"zero pivot needs a row exchange", 2, {0, 1, 1, 0}, {2, 3}, {3, 2}},
        {"pivoting on the largest element", 3, {2, 1, -1, -3, -1, 2, -2, 1, 2}, {8, -11, -3}, {2, 3, -1}},
        {"one by one", 1, {4}, {2}, {0.5f}},
        {"diagonal", 3, {2, 0, 0, 0, 4, 0, 0, 0, 8}, {2, 2, 2}, {1, 0.5f, 0.25f}},
    };
    for (const SolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // x starts empty, and the solver must size it to n x 1, which the two ASSERT_EQs check
        // before any element is read.
        CMatrix<float> A(c.n, c.n), b(c.n, 1), x;
        for (int i = 0; i < c.n * c.n; ++i)
            A[i] = c.A[i];
        for (int i = 0; i < c.n; ++i)
            b[i] = c.b[i];
        SolveLinearSystem(x, A, b);
        ASSERT_EQ(x.nRows(), c.n);
        ASSERT_EQ(x.nCols(), 1);
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(x[i], c.x[i], 1e-6f) << "x[" << i << "]";
    }
}

// A right-hand side given as a flat array or as a 1x2 row both come back as a 2x1 column x.
TEST(SolveLinearSystem, TakesTheRightHandSideInAnyShape)
{
    const CMatrix<float> A = Mat<float>(2, 2, {0, 1, 1, 0});
    CMatrix<float> x;
    SolveLinearSystem(x, A, Arr<float>({2, 3}));
    EXPECT_EQ(Values(x), (std::vector<float>{3, 2}));
    SolveLinearSystem(x, A, Mat<float>(1, 2, {2, 3}));
    EXPECT_EQ(Dims(x), (std::vector<int>{2, 1}));
    EXPECT_EQ(Values(x), (std::vector<float>{3, 2}));
}

TEST(SolveLinearSystem, SolutionMayReplaceTheRightHandSide)
{
    // 2x + y = 3 and x + 3y = 5 give x = 0.8 and y = 1.4, while b is both input and output.
    const CMatrix<float> A = Mat<float>(2, 2, {2, 1, 1, 3});
    CMatrix<float> b = Column({3, 5});
    SolveLinearSystem(b, A, b);
    EXPECT_TRUE(MatrixNear(b, Column({0.8f, 1.4f}), 1e-6f));
}

TEST(SolveLinearSystem, RandomSystemsOfEverySizeTheEngineSolves)
{
    // Adding n to each diagonal element and building b as A * expected gives a known solution for
    // every size.
    std::mt19937 rng(5);
    // Small sizes run in stack storage, 40 on the heap.
    for (int n : {2, 3, 4, 6, 9, 16, 40}) {
        SCOPED_TRACE(n);
        CMatrix<float> A = RandomMatrix(n, n, rng);
        for (int i = 0; i < n; ++i)
            A(i, i) += static_cast<float>(n);  // keeps it well conditioned
        const CMatrix<float> expected = RandomMatrix(n, 1, rng);
        CMatrix<float> x;
        SolveLinearSystem(x, A, A * expected);
        EXPECT_TRUE(MatrixNear(x, expected, 1e-5f));
    }
}

// A singular matrix makes the solver print nothing on either stream, and the only sign is a
// non-finite element in x.
TEST(SolveLinearSystem, SingularMatrixGivesNonFiniteValuesSilently)
{
    CMatrix<float> x;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SolveLinearSystem(x, Mat<float>(2, 2, {1, 2, 2, 4}), Column({1, 1}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(AllFinite(x));
}

TEST(SolveLeastSquares, FitsThroughTheNormalEquations)
{
    // Points on y = 2 x + 1 give the line exactly.
    const CMatrix<float> A = Mat<float>(4, 2, {0, 1, 1, 1, 2, 1, 3, 1});
    CMatrix<float> x;
    SolveLeastSquares(x, A, Column({1, 3, 5, 7}));
    EXPECT_TRUE(MatrixNear(x, Column({2, 1}), 1e-5f));

    // A single unknown measured four times is their mean.
    SolveLeastSquares(x, Mat<float>(4, 1, {1, 1, 1, 1}), Column({1, 2, 3, 6}));
    EXPECT_TRUE(MatrixNear(x, Column({3}), 1e-6f));

    // Inconsistent data: the residual is orthogonal to the columns of A.
    std::mt19937 rng(11);
    const CMatrix<float> B = RandomMatrix(12, 3, rng);
    const CMatrix<float> b = RandomMatrix(12, 1, rng);
    SolveLeastSquares(x, B, b);
    const CMatrix<float> residual = b - B * x;
    // The normal equations make A^T (b - A x) zero, so this holds even though 12 random rows have
    // no exact solution.
    EXPECT_TRUE(MatrixNear(Transpose(B) * residual, CMatrix<float>(3, 1), 1e-5f));
}

TEST(LinalgDeathTest, SolversCheckShapes)
{
    // Each pattern is a regex, so the parentheses are escaped. The checks cover A being square,
    // A's column count matching b's length, the least-squares row counts, and a square input to
    // the eigen solver.
    CMatrix<float> x;
    EXPECT_DEATH(SolveLinearSystem(x, CMatrix<float>(2, 3), Column({1, 2, 3})),
                 "Assertion failed: A0.nRows\\(\\) == A0.nCols\\(\\), file common/stitch/lib/numeric/Linalg, line");
    EXPECT_DEATH(SolveLinearSystem(x, CMatrix<float>(2, 2), Column({1, 2, 3})),
                 "Assertion failed: A0.nCols\\(\\) == b0.nData\\(\\), file common/stitch/lib/numeric/Linalg, line");
    EXPECT_DEATH(SolveLeastSquares(x, CMatrix<float>(3, 2), Column({1, 2})),
                 "Assertion failed: A.nRows\\(\\) == b.nRows\\(\\), file common/stitch/lib/numeric/Linalg, line");
    CMatrix<float> V;
    CZMRArray<float> values;
    EXPECT_DEATH(ComputeEigenvectors(V, values, CMatrix<float>(2, 3)),
                 "Assertion failed: M.nRows\\(\\) == M.nCols\\(\\), file common/stitch/lib/numeric/Linalg, line");
}

// ---- QR_Givens ----

TEST(QR_Givens, FactorsIntoOrthogonalAndUpperTriangular)
{
    // For every shape, Q is rows x rows and orthogonal, R keeps M's shape, and Q R rebuilds M.
    // Elements below R's diagonal must be exactly 0, not merely small, so each rotation has to set
    // the eliminated element to zero outright.
    std::mt19937 rng(3);
    // Square as the eigen solver uses it, and tall and wide shapes.
    for (auto shape : std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {6, 6}, {9, 9}, {4, 2}, {2, 4}}) {
        SCOPED_TRACE(testing::Message() << shape.first << "x" << shape.second);
        const CMatrix<float> M = RandomMatrix(shape.first, shape.second, rng);
        CMatrix<float> Q, R;
        QR_Givens(Q, R, M);
        ASSERT_EQ(Dims(Q), (std::vector<int>{shape.first, shape.first}));
        ASSERT_EQ(Dims(R), Dims(M));
        EXPECT_TRUE(MatrixNear(Q * R, M, 1e-5f));
        EXPECT_TRUE(MatrixNear(Transpose(Q) * Q, Identity(shape.first), 1e-5f));
        for (int r = 0; r < R.nRows(); ++r)
            for (int c = 0; c < r && c < R.nCols(); ++c)
                EXPECT_EQ(R(r, c), 0.0f) << "R(" << r << ", " << c << ")";
    }
}

TEST(QR_Givens, StaysExactForSmallSubDiagonalElements)
{
    // 1e-4 is far above the skip threshold, yet cos rounds to 1 in float: sin must
    // still come out as 1e-4, not as the root of 1 - cos^2 = 0.
    const CMatrix<float> M = Mat<float>(2, 2, {1, 0, 1e-4f, 1});
    CMatrix<float> Q, R;
    QR_Givens(Q, R, M);
    EXPECT_TRUE(MatrixNear(Q * R, M, 1e-7f));
    EXPECT_NEAR(Q(1, 0), 1e-4f, 1e-9f);
}

TEST(QR_Givens, SkipsRotationsOfNegligibleElements)
{
    // 1e-11 squared is below the 1e-20 threshold: no rotation, and the element stays.
    const CMatrix<float> M = Mat<float>(2, 2, {1, 2, 1e-11f, 3});
    CMatrix<float> Q, R;
    QR_Givens(Q, R, M);
    EXPECT_EQ(Values(Q), Values(Identity(2)));
    EXPECT_EQ(Values(R), Values(M));

    // A zero pivot above a non-zero element: cos 0, sin +1 (the sign of zero is +1).
    QR_Givens(Q, R, Mat<float>(2, 2, {0, 1, 2, 3}));
    EXPECT_EQ(Values(Q), (std::vector<float>{0, -1, 1, 0}));
    EXPECT_EQ(Values(R), (std::vector<float>{2, 3, 0, -1}));
}

// ---- ComputeEigenvectors ----

TEST(ComputeEigenvectors, LeavesDiagonalOrderUnsorted)
{
    CMatrix<float> V;
    CZMRArray<float> values;
    // A diagonal input returns its diagonal as the eigenvalues in the same order, 1 then 3, with V
    // the identity.
    ComputeEigenvectors(V, values, Mat<float>(2, 2, {1, 0, 0, 3}));
    EXPECT_EQ(Values(values), (std::vector<float>{1, 3}));
    EXPECT_EQ(Values(V), Values(Identity(2)));

    // [[2,1],[1,2]] has eigenvalues 3 and 1, with eigenvectors (1,1)/sqrt2 and (1,-1)/sqrt2 up to
    // sign. The test therefore compares magnitudes and the relations between components.
    ComputeEigenvectors(V, values, Mat<float>(2, 2, {2, 1, 1, 2}));
    ASSERT_EQ(values.nData(), 2);
    EXPECT_NEAR(values[0], 3, 1e-5f);
    EXPECT_NEAR(values[1], 1, 1e-5f);
    const float h = 0.70710678f;
    EXPECT_NEAR(std::fabs(V(0, 0)), h, 1e-5f);
    EXPECT_NEAR(V(0, 0), V(1, 0), 1e-5f);
    EXPECT_NEAR(V(0, 1), -V(1, 1), 1e-5f);
}

TEST(ComputeEigenvectors, DecomposesSymmetricMatrices)
{
    std::mt19937 rng(7);
    for (int n : {3, 5, 9}) {
        SCOPED_TRACE(n);
        // Eigenvalues a factor 2 apart: 20 unshifted iterations separate them well.
        std::vector<float> eigenvalues;
        for (int i = 0; i < n; ++i)
            eigenvalues.push_back(static_cast<float>(1 << (n - 1 - i)) / 4);
        const CMatrix<float> M = SymmetricWithEigenvalues(eigenvalues, rng);
        CMatrix<float> V;
        CZMRArray<float> values;
        ComputeEigenvectors(V, values, M);
        ASSERT_EQ(Dims(V), (std::vector<int>{n, n}));
        ASSERT_EQ(values.nData(), n);
        const float scale = eigenvalues[0];
        EXPECT_TRUE(MatrixNear(V * Diag(values) * Transpose(V), M, 1e-4f * scale));
        EXPECT_TRUE(MatrixNear(Transpose(V) * V, Identity(n), 1e-4f));
        // Each column must satisfy M v = lambda v on its own, beyond the whole decomposition
        // matching M.
        for (int j = 0; j < n; ++j) {
            const CMatrix<float> v = V.col(j);
            EXPECT_TRUE(MatrixNear(M * v, v * values[j], 1e-4f * scale)) << "column " << j;
        }
    }
}

// ---- ComputeSVD and Inverse ----

TEST(ComputeSVD, FlagChoosesTheSideDecomposed)
{
    std::mt19937 rng(13);
    const CMatrix<float> tall = MatrixWithSingularValues(4, 2, {3, 1}, rng);
    struct Case {
        bool flag;
        std::vector<int> uDims, vDims;
    };
    // Without the flag the 2 x 2 product M^T M, with it the 4 x 4 product M M^T.
    for (const Case& c : {Case{false, {4, 2}, {2, 2}}, Case{true, {4, 4}, {2, 2}}}) {
        SCOPED_TRACE(c.flag);
        CMatrix<float> U, V;
        CZMRArray<float> S;
        ComputeSVD(U, S, V, tall, c.flag);
        EXPECT_EQ(Dims(U), c.uDims);
        EXPECT_EQ(Dims(V), c.vDims);
        ASSERT_EQ(S.nData(), 2);
        EXPECT_NEAR(S[0], 3, 1e-5f);
        EXPECT_NEAR(S[1], 1, 1e-5f);
        EXPECT_TRUE(MatrixNear(Reconstruct(U, S, V), tall, 1e-5f));
    }
}

TEST(ComputeSVD, ReconstructsMatricesOfEveryShape)
{
    std::mt19937 rng(17);
    struct Case {
        int rows, cols;
        bool flag;
    };
    const std::vector<Case> cases = {
        {3, 3, false}, {3, 3, true}, {4, 2, false}, {4, 2, true}, {2, 4, false},
        {2, 4, true},  {6, 6, true}, {8, 9, true},  {9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " flag " << c.flag);
        const int k = std::min(c.rows, c.cols);
        std::vector<float> singular;
        for (int j = 0; j < k; ++j)
            singular.push_back(static_cast<float>(1 << (k - 1 - j)) / 8);
        const CMatrix<float> M = MatrixWithSingularValues(c.rows, c.cols, singular, rng);
        CMatrix<float> U, V;
        CZMRArray<float> S;
        ComputeSVD(U, S, V, M, c.flag);
        ASSERT_EQ(S.nData(), k);
        EXPECT_TRUE(MatrixNear(Reconstruct(U, S, V), M, 1e-4f * singular[0]));
    }
}

TEST(ComputeSVD, OutputsMayAliasTheInput)
{
    std::mt19937 rng(19);
    const CMatrix<float> M = MatrixWithSingularValues(3, 3, {4, 2, 1}, rng);
    CMatrix<float> U = M, V;
    CZMRArray<float> S;
    // U is passed as the input and also receives the left factor, so the routine must read M
    // before it writes U.
    ComputeSVD(U, S, V, U, true);
    EXPECT_TRUE(MatrixNear(Reconstruct(U, S, V), M, 1e-5f));
}

TEST(Inverse, InvertsThroughTheDecomposition)
{
    std::mt19937 rng(23);
    for (int n : {2, 3, 5}) {
        SCOPED_TRACE(n);
        std::vector<float> singular;
        for (int j = 0; j < n; ++j)
            singular.push_back(static_cast<float>(1 << (n - j)));
        const CMatrix<float> M = MatrixWithSingularValues(n, n, singular, rng);
        CMatrix<float> Minv;
        Inverse(Minv, M);
        EXPECT_TRUE(MatrixNear(M * Minv, Identity(n), 1e-4f));
        EXPECT_TRUE(MatrixNear(Inverse(M), Minv, 0));
    }
}

// ---- Closed forms ----

TEST(SmallInverses, ClosedForms)
{
    // The determinant is 4*6 - 7*2 = 10, so the inverse is [[6,-7],[-2,4]] / 10.
    EXPECT_TRUE(MatrixNear(Inverse2x2(Mat<float>(2, 2, {4, 7, 2, 6})), Mat<float>(2, 2, {0.6f, -0.7f, -0.2f, 0.4f}),
                           1e-6f));
    // Expanding along row 0 gives 2*(3*2 - 2*1) + 1*(1*1 - 3*1) = 8 - 2 = 6.
    EXPECT_EQ(Det3x3(Mat<float>(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2})), 6.0f);
    EXPECT_NEAR(Det3x3(Rz(0.3f)), 1.0f, 1e-6f);
    EXPECT_EQ(Values(Inverse3x3(Identity(3))), Values(Identity(3)));

    std::mt19937 rng(29);
    for (int trial = 0; trial < 20; ++trial) {
        const CMatrix<float> M = MatrixWithSingularValues(3, 3, {4, 2, 1}, rng);
        CMatrix<float> Minv;
        Inverse3x3(Minv, M);
        EXPECT_TRUE(MatrixNear(M * Minv, Identity(3), 1e-5f));
        EXPECT_TRUE(MatrixNear(Minv, Inverse(M), 1e-4f));
        // Adding 3 to the diagonal keeps the random 2x2 matrix away from singular.
        const CMatrix<float> A = RandomMatrix(2, 2, rng) + Identity(2) * 3.0f;
        EXPECT_TRUE(MatrixNear(A * Inverse2x2(A), Identity(2), 1e-5f));
    }
}

TEST(SmallInverses, SingularInputGivesNonFiniteElements)
{
    const CMatrix<float> singular = Mat<float>(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The rows 1..9 are linearly dependent, and the determinant comes out exactly 0 in float. Both
    // closed-form inverses then give non-finite elements instead of failing.
    EXPECT_EQ(Det3x3(singular), 0.0f);
    EXPECT_FALSE(AllFinite(Inverse3x3(singular)));
    EXPECT_FALSE(AllFinite(Inverse2x2(Mat<float>(2, 2, {1, 2, 2, 4}))));
}

TEST(SmallInverses, DestinationMayBeTheInput)
{
    CMatrix<float> M = Mat<float>(2, 2, {4, 7, 2, 6});
    // Destination and source are the same matrix, so each closed form must read every input
    // element before it writes any output.
    Inverse2x2(M, M);
    EXPECT_TRUE(MatrixNear(M, Mat<float>(2, 2, {0.6f, -0.7f, -0.2f, 0.4f}), 1e-6f));
    CMatrix<float> R = Rz(0.5f);
    Inverse3x3(R, R);
    EXPECT_TRUE(MatrixNear(R, Rz(-0.5f), 1e-6f));
}

TEST(Transpose, TildeOperator)
{
    const CMatrix<float> M = Mat<float>(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix<float> T = ~M;
    EXPECT_EQ(Dims(T), (std::vector<int>{3, 2}));
    // The 2x3 input transposes to rows (1,4), (2,5) and (3,6), read in row-major order.
    EXPECT_EQ(Values(T), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

}  // namespace
