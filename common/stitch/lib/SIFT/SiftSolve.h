#pragma once
// Small dense solvers of the detector, on row-pointer float matrices.

#include "StoragePool.h"

// Solves A x = b by Gaussian elimination with partial pivoting; x replaces b and A is
// overwritten. A singular matrix is not detected: it yields infinities or NaN.
void SolveLinearSystem(float* b, float** A, int n);

float DotProd(const float* a, const float* b, int n);

// Least squares through the normal equations A^T A x = A^T b (rows >= cols); the
// solution is written to x. Scratch comes from the given pool.
void SolveLeastSquares(float* x, int rows, int cols, float** A, const float* b, int pool, CStoragePools& pools);
