/*
 * Dense linear algebra on raw row-major float buffers that the caller allocates and sizes, with no
 * allocation of its own. Product is the building block: the least-squares, eigen and SVD routines
 * build their Gram matrices and their products through strided views rather than copies.
 * SymmetricEigen repeats GivensQR and multiplies the factors back in reverse order; Svd takes
 * eigenvectors of a Gram matrix from SymmetricEigen and derives the other factor by one more
 * Product. Scratch sizes come from LeastSquaresWork, EigenWork and SvdWork, and each routine
 * carves the work buffer into blocks in a fixed order.
 */
#include "DenseKernels.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "ArrayArithmetic.h"
#include "SmallHelpers.h"

namespace dense {
namespace {

// The number of QR iterations SymmetricEigen always runs.
constexpr int nIterationsQR = 20;
// Square of a sub-diagonal element below which its rotation is skipped.
constexpr float tol = 1e-20f;

float RootOf(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

void SetIdentity(float* M, int n)
{
    std::memset(M, 0, sizeof(float) * static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        M[i * n + i] = 1;
}

void DivideColumns(float* M, int rows, int cols, const float* divisors)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            M[i * cols + j] /= divisors[j];
}

}  // namespace

// Element (i, l) of a is read at a.data + i * rowStep + l * colStep. For example, Transposed(A, n)
// over an m x n A reads A[l][i] as element (i, l), so A^T never has to be stored.
void Product(float* out, CView a, CView b, int n, int inner, int m)
{
    for (int i = 0; i < n; ++i) {
        const float* aRow = a.data + i * a.rowStep;
        for (int j = 0; j < m; ++j) {
            const float* bCol = b.data + j * b.colStep;
            float sum = 0;
            for (int l = 0; l < inner; ++l)
                sum += aRow[l * a.colStep] * bCol[l * b.rowStep];
            out[i * m + j] = sum;
        }
    }
}

void GaussianSolve(float* x, float* A, float* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int p = i;
        // Pivots are searched only from row i down, and only in column i; rows above i are already
        // final.
        float largest = std::fabs(A[i * n + i]);
        for (int l = i + 1; l < n; ++l) {
            const float v = std::fabs(A[l * n + i]);
            if (v > largest) {
                largest = v;
                p = l;
            }
        }
        if (p != i) {
            // The swap starts at column i because both rows are already zero to the left of it.
            for (int m = i; m < n; ++m)
                std::swap(A[i * n + m], A[p * n + m]);
            std::swap(b[i], b[p]);
        }
        for (int l = i + 1; l < n; ++l) {
            const float f = A[l * n + i] / A[i * n + i];
            // This entry is set to exactly zero instead of being computed, which leaves no
            // rounding residue below the diagonal.
            A[l * n + i] = 0;
            for (int m = i + 1; m < n; ++m)
                A[l * n + m] -= A[i * n + m] * f;
            b[l] -= b[i] * f;
        }
    }
    // Back substitution runs from the bottom up, so every x[m] with m > i is already solved when
    // row i uses it.
    for (int i = n - 1; i >= 0; --i) {
        float sum = 0;
        for (int m = i + 1; m < n; ++m)
            sum += A[i * n + m] * x[m];
        x[i] = (b[i] - sum) / A[i * n + i];
    }
}

void LeastSquaresSolve(float* x, const float* A, const float* b, int m, int n, float* work)
{
    // The work buffer is split into A^T A (n x n) followed by A^T b (n). This is why
    // LeastSquaresWork asks for n * n + n floats.
    float* AtA = work;
    float* Atb = work + n * n;
    Product(AtA, Transposed(A, n), Plain(A, n), n, m, n);
    Product(Atb, Transposed(A, n), Plain(b, 1), n, m, 1);
    GaussianSolve(x, AtA, Atb, n);
}

void GivensQR(float* Q, float* R, int rows, int cols)
{
    SetIdentity(Q, rows);
    for (int c = 0; c < cols; ++c) {
        // Each entry below the diagonal in column c is rotated into the diagonal one, pairing row
        // c with row r. For example, a = 3, b = 4 and Sgn(a) = 1 give h = 5, cs = 0.6, sn = 0.8,
        // which makes the top 5 and the bottom 0.
        for (int r = c + 1; r < rows; ++r) {
            const float a = R[c * cols + c];
            const float b = R[r * cols + c];
            if (b * b < tol)
                continue;
            // cos and sin from the hypotenuse, not sin from 1 - cos^2: that loses
            // half the float digits for small b and leaves QR visibly inexact.
            const float h = RootOf(a * a + b * b);
            const float cs = std::fabs(a) / h;
            const float sn = Sgn(a) * b / h;
            // The loop starts at column c because both rows are already zero to its left.
            for (int k = c; k < cols; ++k) {
                const float top = R[c * cols + k];
                const float bottom = R[r * cols + k];
                R[c * cols + k] = cs * top + sn * bottom;
                R[r * cols + k] = -sn * top + cs * bottom;
            }
            // Columns c and r of Q get the same rotation, so Q times R still equals the input M.
            for (int k = 0; k < rows; ++k) {
                const float left = Q[k * rows + c];
                const float right = Q[k * rows + r];
                Q[k * rows + c] = cs * left + sn * right;
                Q[k * rows + r] = -sn * left + cs * right;
            }
            // The skipped case, where b * b < tol, is not forced to zero, and its tiny value stays
            // in R.
            R[r * cols + c] = 0;
        }
    }
}

void SymmetricEigen(float* V, float* values, float* A, int n, float* work)
{
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(n) * n;
    float* Q = work;
    float* R = work + n * n;
    float* T = work + 2 * n * n;
    SetIdentity(V, n);
    // A fixed iteration count without a convergence test: every caller pays the
    // same and gets the same digits.
    for (int it = 0; it < nIterationsQR; ++it) {
        // Each pass sets A to R Q, which equals Q^T A Q for the current A. The diagonal moves
        // toward the eigenvalues, and V collects the product of every Q.
        std::memcpy(R, A, bytes);
        GivensQR(Q, R, n, n);
        Product(A, Plain(R, n), Plain(Q, n), n, n, n);
        // The product goes through T because Product must not write over its inputs.
        Product(T, Plain(V, n), Plain(Q, n), n, n, n);
        std::memcpy(V, T, bytes);
    }
    for (int j = 0; j < n; ++j)
        values[j] = A[j * n + j];
}

CSvdLayout SvdLayout(int rows, int cols, bool flag)
{
    CSvdLayout layout;
    // The rows = 5, cols = 3 case shows how flag chooses the Gram matrix. Without flag, useRight
    // is set and the eigenvectors come from M^T M, giving U 5 x 3 and V 3 x 3. With flag, the
    // eigenvectors come from M M^T, giving U 5 x 5 and V 3 x 3.
    layout.useRight = XOr(flag, cols < rows);
    layout.k = rows < cols ? rows : cols;
    layout.uCols = layout.useRight ? layout.k : rows;
    layout.vCols = layout.useRight ? cols : layout.k;
    return layout;
}

int SvdWork(int rows, int cols, bool flag)
{
    const int n = SvdLayout(rows, cols, flag).useRight ? cols : rows;
    // The count is the Gram matrix (n x n), then its n eigenvalues, then the eigen scratch.
    return n * n + n + EigenWork(n);
}

void Svd(float* U, float* S, float* V, const float* M, int rows, int cols, bool flag, float* work)
{
    const CSvdLayout layout = SvdLayout(rows, cols, flag);
    const int k = layout.k;
    const int n = layout.useRight ? cols : rows;
    float* G = work;
    float* values = work + n * n;
    float* eigenWork = values + n;
    if (layout.useRight) {
        Product(G, Transposed(M, cols), Plain(M, cols), cols, rows, cols);
        SymmetricEigen(V, values, G, cols, eigenWork);
    } else {
        Product(G, Plain(M, cols), Transposed(M, cols), rows, cols, rows);
        SymmetricEigen(U, values, G, rows, eigenWork);
    }
    // Only the first k eigenvalues in diagonal order are used, and they are not sorted.
    for (int j = 0; j < k; ++j)
        S[j] = RootOf(values[j]);
    if (layout.useRight) {
        // U is computed as M V S^-1 over the leading k columns of V. Plain(V, cols) reads those
        // columns in place.
        Product(U, Plain(M, cols), Plain(V, cols), rows, cols, k);
        DivideColumns(U, rows, k, S);
    } else {
        // In the same way, V is computed as M^T U S^-1 over the leading k columns of U.
        Product(V, Transposed(M, cols), Plain(U, rows), cols, rows, k);
        DivideColumns(V, cols, k, S);
    }
}

}  // namespace dense
