/*
 * CMatrix and CZMRArray front ends for the dense kernels, plus closed-form inverses for small
 * matrices. Each front end copies its inputs into a CFloatScratch buffer laid out the way its
 * kernel expects, checks shapes with ENGINE_ASSERT, and then sizes its outputs with Create. The
 * kernels therefore work on private copies and never overwrite the caller's input. The general
 * Inverse goes through ComputeSVD, while Inverse2x2 and Inverse3x3 use the adjugate divided by the
 * determinant.
 */
#include "Linalg.h"

#include <cstring>

#include "DenseKernels.h"
#include "EngineAssert.h"
#include "ArrayFun.h"
#include "ScratchBuffer.h"

namespace {

// The module tag passed to every ENGINE_ASSERT in this file.
constexpr const char* kModule = "common/stitch/lib/numeric/Linalg";

void CopyFloats(float* to, const float* from, int count)
{
    // A zero or negative count never reaches memcpy.
    if (count > 0)
        std::memcpy(to, from, sizeof(float) * static_cast<std::size_t>(count));
}

}  // namespace

void SolveLinearSystem(CMatrix<float>& x, const CMatrix<float>& A0, const CZMRArray<float>& b0)
{
    ENGINE_ASSERT(kModule, A0.nRows() == A0.nCols());
    ENGINE_ASSERT(kModule, A0.nCols() == b0.nData());
    const int n = b0.nData();
    // Copies first: x may be the same object as A0 or b0.
    CFloatScratch<> scratch(static_cast<std::size_t>(n) * n + n);
    float* A = scratch.data();
    float* b = A + n * n;
    CopyFloats(A, A0.m_pData, n * n);
    CopyFloats(b, b0.m_pData, n);
    x.Create(n, 1);
    // GaussianSolve overwrites the scratch copies of A and b, so A0 and b0 are left unchanged.
    dense::GaussianSolve(x.m_pData, A, b, n);
}

void SolveLeastSquares(CMatrix<float>& x, const CMatrix<float>& A, const CMatrix<float>& b)
{
    ENGINE_ASSERT(kModule, A.nRows() == b.nRows());
    ENGINE_ASSERT(kModule, b.nCols() == 1);
    const int m = A.nRows();
    const int n = A.nCols();
    // The scratch buffer holds the n-float solution first, followed by the LeastSquaresWork(n)
    // floats the kernel uses.
    CFloatScratch<> scratch(static_cast<std::size_t>(dense::LeastSquaresWork(n)) + n);
    float* solution = scratch.data();
    dense::LeastSquaresSolve(solution, A.m_pData, b.m_pData, m, n, solution + n);
    // x is sized and filled only after the solve has finished reading A and b.
    x.Create(n, 1);
    CopyFloats(x.m_pData, solution, n);
}

void QR_Givens(CMatrix<float>& Q, CMatrix<float>& R, const CMatrix<float>& M)
{
    // R starts as a copy of M and GivensQR turns it into R in place; Q is rows x rows.
    R = M;
    const int rows = R.nRows();
    Q.Create(rows, rows);
    dense::GivensQR(Q.m_pData, R.m_pData, rows, R.nCols());
}

void ComputeEigenvectors(CMatrix<float>& V, CZMRArray<float>& values, const CMatrix<float>& M)
{
    ENGINE_ASSERT(kModule, M.nRows() == M.nCols());
    const int n = M.nRows();
    CFloatScratch<> scratch(static_cast<std::size_t>(n) * n + dense::EigenWork(n));
    float* A = scratch.data();
    // The eigen kernel overwrites its matrix, so it works on a copy of M that is followed in
    // scratch by 3 n^2 floats of work.
    CopyFloats(A, M.m_pData, n * n);
    V.Create(n, n);
    values.Create(n);
    dense::SymmetricEigen(V.m_pData, values.m_pData, A, n, A + n * n);
}

void ComputeSVD(CMatrix<float>& U, CZMRArray<float>& S, CMatrix<float>& V, const CMatrix<float>& M, bool flag)
{
    const int rows = M.nRows();
    const int cols = M.nCols();
    const dense::CSvdLayout layout = dense::SvdLayout(rows, cols, flag);
    // The scratch buffer holds a copy of M (rows x cols) followed by the SVD work. The output
    // shapes come from the same layout that the kernel uses.
    CFloatScratch<> scratch(static_cast<std::size_t>(rows) * cols + dense::SvdWork(rows, cols, flag));
    float* copy = scratch.data();
    CopyFloats(copy, M.m_pData, rows * cols);
    U.Create(rows, layout.uCols);
    S.Create(layout.k);
    V.Create(cols, layout.vCols);
    dense::Svd(U.m_pData, S.m_pData, V.m_pData, copy, rows, cols, flag, copy + rows * cols);
}

void Inverse(CMatrix<float>& Minv, const CMatrix<float>& M)
{
    CMatrix<float> U, V;
    CZMRArray<float> S, reciprocal;
    // M^-1 is formed as V diag(1/S) U^T. Pow with exponent -1 takes the reciprocal of each
    // singular value.
    ComputeSVD(U, S, V, M, true);
    Pow(reciprocal, S, -1);
    Multiply(Minv, V, Diag(reciprocal) * Transpose(U));
}

CMatrix<float> Inverse(const CMatrix<float>& M)
{
    CMatrix<float> Minv;
    Inverse(Minv, M);
    return Minv;
}

void Inverse2x2(CMatrix<float>& Minv, const CMatrix<float>& M)
{
    const float a = M(0, 0), b = M(0, 1), c = M(1, 0), d = M(1, 1);
    // The inverse is the adjugate divided by the determinant. For example, [[2, 1], [1, 1]] has
    // det 1, so its inverse is [[1, -1], [-1, 2]].
    const float det = a * d - b * c;
    Minv.Create(2, 2);
    Minv(0, 0) = d / det;
    Minv(0, 1) = -b / det;
    Minv(1, 0) = -c / det;
    Minv(1, 1) = a / det;
}

CMatrix<float> Inverse2x2(const CMatrix<float>& M)
{
    CMatrix<float> Minv;
    Inverse2x2(Minv, M);
    return Minv;
}

float Det3x3(const CMatrix<float>& M)
{
    const float a = M(0, 0), b = M(0, 1), c = M(0, 2);
    const float d = M(1, 0), e = M(1, 1), f = M(1, 2);
    const float g = M(2, 0), h = M(2, 1), i = M(2, 2);
    // The three products along the diagonals minus the three along the anti-diagonals (the rule of
    // Sarrus).
    return a * e * i + b * f * g + c * d * h - c * e * g - a * f * h - b * d * i;
}

void Inverse3x3(CMatrix<float>& Minv, const CMatrix<float>& M)
{
    const float a = M(0, 0), b = M(0, 1), c = M(0, 2);
    const float d = M(1, 0), e = M(1, 1), f = M(1, 2);
    const float g = M(2, 0), h = M(2, 1), i = M(2, 2);
    const float det = Det3x3(M);
    const float cofactor[3][3] = {
        {e * i - f * h, -(d * i - f * g), d * h - e * g},
        {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
        {b * f - c * e, -(a * f - c * d), a * e - b * d},
    };
    Minv.Create(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            Minv(r, col) = cofactor[col][r] / det;
}

CMatrix<float> Inverse3x3(const CMatrix<float>& M)
{
    CMatrix<float> Minv;
    Inverse3x3(Minv, M);
    return Minv;
}

CMatrix<float> operator~(const CMatrix<float>& M)
{
    // Shorthand for Transpose.
    return Transpose(M);
}
