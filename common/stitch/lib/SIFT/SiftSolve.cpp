/*
 * Solves small dense systems held as arrays of row pointers, in place and with no check for
 * singularity, and builds least squares on top of that solver.
 */
#include "SiftSolve.h"

#include "EngineAssert.h"
#include "SiftImage.h"

#include <cmath>
#include <utility>

void SolveLinearSystem(float* b, float** A, int n)
{
    for (int col = 0; col < n - 1; ++col) {
        int pivot = col;
        float largest = std::fabs(A[col][col]);
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(A[r][col]) > largest) {
                largest = std::fabs(A[r][col]);
                pivot = r;
            }
        }
        if (pivot != col) {
            // Pivoting swaps the row pointers, not the data, so the caller's pointer array comes
            // back reordered.
            std::swap(A[pivot], A[col]);
            std::swap(b[pivot], b[col]);
        }
        for (int r = col + 1; r < n; ++r) {
            // A zero pivot makes factor infinite or NaN, and that then spreads into the answer.
            const float factor = A[r][col] / A[col][col];
            for (int c = col; c < n; ++c)
                A[r][c] -= factor * A[col][c];
            b[r] -= factor * b[col];
        }
    }
    // Back substitution overwrites b from the last unknown upward, each entry using the ones
    // already solved below it.
    for (int r = n - 1; r >= 0; --r) {
        float sum = b[r];
        for (int c = r + 1; c < n; ++c)
            sum -= A[r][c] * b[c];
        b[r] = sum / A[r][r];
    }
}

float DotProd(const float* a, const float* b, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void SolveLeastSquares(float* x, int rows, int cols, float** A, const float* b, int pool, CStoragePools& pools)
{
    ENGINE_ASSERT("common/stitch/lib/SIFT/SiftSolve", rows >= cols);
    // The cols x cols normal matrix stays in the pool after the call. x first holds A^T b and then
    // the solution.
    float** normal = AllocMatrix(cols, cols, pool, pools);
    for (int r = 0; r < cols; ++r) {
        for (int c = 0; c < cols; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < rows; ++k)
                sum += A[k][r] * A[k][c];
            normal[r][c] = sum;
        }
        float sum = 0.0f;
        for (int k = 0; k < rows; ++k)
            sum += A[k][r] * b[k];
        x[r] = sum;
    }
    SolveLinearSystem(x, normal, cols);
}
