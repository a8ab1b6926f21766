#pragma once
// The engine's small dense solvers on CMatrix<float>, in single precision. None of
// them tests for singular input: a zero pivot, determinant or singular value gives
// infinities or not-a-number elements, and the callers live with that.
//
// Outputs are re-created with Create, which keeps their buffers when the shape is
// unchanged: a caller that passes the same output matrices call after call (as
// RANSAC and the bundle adjuster do) makes no heap allocation for systems up to
// 16 x 16 (SolveLinearSystem, ComputeEigenvectors, ComputeSVD, the 2 x 2 and
// 3 x 3 inverses in their destination forms).

#include "Matrix.h"

// x = the n x 1 solution of A0 x = b0, b0 holding n elements in any shape.
void SolveLinearSystem(CMatrix<float>& x, const CMatrix<float>& A0, const CZMRArray<float>& b0);

// x = the n x 1 least-squares solution of A x = b (A m x n, b m x 1) through the
// normal equations.
void SolveLeastSquares(CMatrix<float>& x, const CMatrix<float>& A, const CMatrix<float>& b);

// M = Q R with Q orthogonal (rows x rows) and R upper triangular (M's shape).
void QR_Givens(CMatrix<float>& Q, CMatrix<float>& R, const CMatrix<float>& M);

// Eigenvectors of a symmetric M as the columns of V; values in diagonal order,
// not sorted, after a fixed 20 unshifted QR iterations.
void ComputeEigenvectors(CMatrix<float>& V, CZMRArray<float>& values, const CMatrix<float>& M);

// M = U diag(S) V^T on the k = min(rows, cols) leading values. Without flag the
// smaller of M^T M and M M^T is decomposed, with flag the larger; the side
// decomposed keeps its full square eigenvector matrix, the other has k columns.
void ComputeSVD(CMatrix<float>& U, CZMRArray<float>& S, CMatrix<float>& V, const CMatrix<float>& M, bool flag);

// Inverse of a square matrix through its decomposition.
void Inverse(CMatrix<float>& Minv, const CMatrix<float>& M);
CMatrix<float> Inverse(const CMatrix<float>& M);

void Inverse2x2(CMatrix<float>& Minv, const CMatrix<float>& M);
CMatrix<float> Inverse2x2(const CMatrix<float>& M);

float Det3x3(const CMatrix<float>& M);

void Inverse3x3(CMatrix<float>& Minv, const CMatrix<float>& M);
CMatrix<float> Inverse3x3(const CMatrix<float>& M);

// The transpose of M.
CMatrix<float> operator~(const CMatrix<float>& M);
