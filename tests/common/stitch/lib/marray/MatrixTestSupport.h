/*
 * Shared helpers for the numeric tests. MatrixNear compares shape and then elements within a
 * tolerance, and dumps both matrices on the first mismatch. The generators build matrices with
 * chosen singular values or eigenvalues from random orthonormal factors. Those factors come from
 * Gram-Schmidt in double, drawing on the caller's mt19937. A fixed seed therefore fixes every
 * matrix, as long as the draws happen in the same order.
 */
#pragma once
// Comparisons and random well-conditioned matrices for the numeric tests.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ArrayFunTestSupport.h"
#include "Matrix.h"

// Shape is compared first so that the element loop never indexes past either matrix; the test is
// written as !(difference <= tolerance) so a NaN difference fails instead of passing.
inline ::testing::AssertionResult MatrixNear(const CMatrix<float>& actual, const CMatrix<float>& expected,
                                             float tolerance)
{
    if (actual.nRows() != expected.nRows() || actual.nCols() != expected.nCols())
        return ::testing::AssertionFailure() << "shape " << actual.nRows() << "x" << actual.nCols() << ", expected "
                                             << expected.nRows() << "x" << expected.nCols();
    for (int r = 0; r < actual.nRows(); ++r)
        for (int c = 0; c < actual.nCols(); ++c)
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= tolerance))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << actual(r, c)
                                                     << ", expected " << expected(r, c) << "\nactual:\n"
                                                     << actual.Dump(7) << "expected:\n"
                                                     << expected.Dump(7);
    return ::testing::AssertionSuccess();
}

// Returns true for an empty array, since the loop never runs.
inline bool AllFinite(const CZMRArray<float>& a)
{
    for (int i = 0; i < a.nData(); ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

inline CMatrix<float> Identity(int n)
{
    CMatrix<float> I(n, n);
    I.eye();
    return I;
}

// Builds an n x 1 column from the listed values, top to bottom.
inline CMatrix<float> Column(std::initializer_list<float> values)
{
    return Mat<float>(static_cast<int>(values.size()), 1, values);
}

// A random rows x cols matrix with orthonormal columns (rows >= cols), by
// Gram-Schmidt in double.
inline CMatrix<float> RandomOrthonormal(int rows, int cols, std::mt19937& rng)
{
    std::normal_distribution<double> normal;
    // Row-major rows x cols scratch in double; entry (r, c) lives at r * cols + c.
    std::vector<double> q(static_cast<std::size_t>(rows) * cols);
    for (int c = 0; c < cols; ++c) {
        // Redraws column c until, after it is made orthogonal to the earlier columns, enough of it
        // is left to normalise.
        for (;;) {
            for (int r = 0; r < rows; ++r)
                q[r * cols + c] = normal(rng);
            // Two passes of subtraction: the second removes the component along earlier columns
            // that rounding leaves behind after the first.
            for (int pass = 0; pass < 2; ++pass) {
                for (int k = 0; k < c; ++k) {
                    double dot = 0;
                    for (int r = 0; r < rows; ++r)
                        dot += q[r * cols + c] * q[r * cols + k];
                    for (int r = 0; r < rows; ++r)
                        q[r * cols + c] -= dot * q[r * cols + k];
                }
            }
            double norm = 0;
            for (int r = 0; r < rows; ++r)
                norm += q[r * cols + c] * q[r * cols + c];
            norm = std::sqrt(norm);
            // A remainder this small means the draw lay almost in the span of the earlier columns,
            // so dividing would magnify noise; with cols greater than rows every later column
            // would land here, which is why rows >= cols is required.
            if (norm < 1e-6)
                continue;
            for (int r = 0; r < rows; ++r)
                q[r * cols + c] /= norm;
            break;
        }
    }
    CMatrix<float> Q(rows, cols);
    // Converts to float only once every column is done, so the orthogonalisation runs entirely in
    // double.
    for (int i = 0; i < rows * cols; ++i)
        Q[i] = static_cast<float>(q[i]);
    return Q;
}

// P diag(singular) Q^T with random orthonormal P and Q: a matrix whose
// singular values the test chooses.
inline CMatrix<float> MatrixWithSingularValues(int rows, int cols, const std::vector<float>& singular,
                                               std::mt19937& rng)
{
    // P is rows x k and Q is cols x k, so k may not exceed either dimension.
    const int k = static_cast<int>(singular.size());
    const CMatrix<float> P = RandomOrthonormal(rows, k, rng);
    const CMatrix<float> Q = RandomOrthonormal(cols, k, rng);
    CMatrix<float> M(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double sum = 0;
            for (int j = 0; j < k; ++j)
                sum += static_cast<double>(P(r, j)) * singular[j] * Q(c, j);
            M(r, c) = static_cast<float>(sum);
        }
    return M;
}

inline CMatrix<float> RandomMatrix(int rows, int cols, std::mt19937& rng, float low = -1, float high = 1)
{
    // Each entry is drawn independently from the range low to high.
    std::uniform_real_distribution<float> uniform(low, high);
    CMatrix<float> M(rows, cols);
    for (int i = 0; i < rows * cols; ++i)
        M[i] = uniform(rng);
    return M;
}

// P diag(eigenvalues) P^T with a random orthonormal P.
inline CMatrix<float> SymmetricWithEigenvalues(const std::vector<float>& eigenvalues, std::mt19937& rng)
{
    const int n = static_cast<int>(eigenvalues.size());
    // A square orthonormal P, so the eigenvectors are its columns.
    const CMatrix<float> P = RandomOrthonormal(n, n, rng);
    CMatrix<float> M(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double sum = 0;
            for (int j = 0; j < n; ++j)
                sum += static_cast<double>(P(r, j)) * eigenvalues[j] * P(c, j);
            M(r, c) = static_cast<float>(sum);
        }
    // Exactly symmetric, as the callers' products M^T M are.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < r; ++c)
            M(r, c) = M(c, r);
    return M;
}
