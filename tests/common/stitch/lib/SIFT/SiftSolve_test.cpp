/*
 * Checks SolveLinearSystem, which overwrites the right-hand side b with the solution using a
 * matrix given as row pointers, on a system that needs row exchanges and on a singular one. It
 * also checks SolveLeastSquares on an overdetermined line, and DotProd.
 */
#include "SiftImage.h"
#include "SiftSolve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SiftSolve, LinearSystemNeedsPivotingAndIsSolved)
{
    // A zero first pivot fails without row exchanges.
    float a[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, -1}};
    float* rows[3] = {a[0], a[1], a[2]};
    const float x[3] = {1.5f, -2.0f, 0.25f};
    float b[3];
    // b is built from the known solution x, so the solve must recover x.
    for (int r = 0; r < 3; ++r)
        b[r] = a[r][0] * x[0] + a[r][1] * x[1] + a[r][2] * x[2];
    SolveLinearSystem(b, rows, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(b[i], x[i], 1e-5f) << i;
}

TEST(SiftSolve, SingularSystemGivesNonFiniteValues)
{
    // The second row is twice the first, so the matrix has rank 1.
    float a[2][2] = {{1, 2}, {2, 4}};
    float* rows[2] = {a[0], a[1]};
    float b[2] = {1, 1};
    SolveLinearSystem(b, rows, 2);
    // Only requires that at least one component comes out non-finite.
    EXPECT_FALSE(std::isfinite(b[0]) && std::isfinite(b[1]));
}

TEST(SiftSolve, LeastSquaresFitsAnOverdeterminedLine)
{
    CStoragePools pools;
    float** a = AllocMatrix(4, 2, kPoolImages, pools);
    // All four points lie exactly on the line, so the least-squares fit is exact.
    const float b[4] = {1.0f, 3.0f, 5.0f, 7.0f};  // y = 2t + 1 at t = 0..3
    for (int t = 0; t < 4; ++t) {
        a[t][0] = static_cast<float>(t);
        a[t][1] = 1.0f;
    }
    float x[2];
    SolveLeastSquares(x, 4, 2, a, b, kPoolImages, pools);
    EXPECT_NEAR(x[0], 2.0f, 1e-5f);
    EXPECT_NEAR(x[1], 1.0f, 1e-5f);
    const float u[3] = {1, 2, 3}, v[3] = {4, -5, 6};
    // 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(DotProd(u, v, 3), 12.0f);
}

}  // namespace
