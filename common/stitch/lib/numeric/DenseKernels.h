#pragma once
// The dense solvers on plain row-major float buffers. CMatrix wrappers (Linalg.h)
// and the transform estimators share them; working on caller-owned buffers keeps
// the small fixed-size cases off the heap. Every routine computes in float, with
// roots in double rounded back to float.

namespace dense {

// A matrix read through a row step and a column step, so that a transpose or a
// leading block of a wider matrix costs no copy.
struct CView {
    const float* data;
    int rowStep;
    int colStep;
};

inline CView Plain(const float* data, int cols) { return {data, cols, 1}; }
inline CView Transposed(const float* data, int cols) { return {data, 1, cols}; }

// out (n x m, row-major) = a (n x inner) * b (inner x m), each element summed
// from the first inner index upward. out must not overlap a or b.
void Product(float* out, CView a, CView b, int n, int inner, int m);

// Solves A x = b by Gaussian elimination with partial pivoting (among equal
// pivots the uppermost row wins). A (n x n) and b (n) are overwritten.
void GaussianSolve(float* x, float* A, float* b, int n);

// Scratch floats that LeastSquaresSolve needs beside its arguments.
inline int LeastSquaresWork(int n) { return n * n + n; }
// x (n) from the normal equations of A (m x n) x = b (m).
void LeastSquaresSolve(float* x, const float* A, const float* b, int m, int n, float* work);

// M = Q R by Givens rotations. R holds M (rows x cols) on entry and R on exit;
// Q is rows x rows.
void GivensQR(float* Q, float* R, int rows, int cols);

inline int EigenWork(int n) { return 3 * n * n; }
// Eigenvectors (columns of V, n x n) and eigenvalues in diagonal order of a
// symmetric A by a fixed number of unshifted QR iterations. A is overwritten.
void SymmetricEigen(float* V, float* values, float* A, int n, float* work);

// The shapes ComputeSVD gives for an r x c matrix: U is r x uCols, S has k values,
// V is c x vCols.
struct CSvdLayout {
    bool useRight;
    int k;
    int uCols;
    int vCols;
};
CSvdLayout SvdLayout(int rows, int cols, bool flag);
int SvdWork(int rows, int cols, bool flag);
// M (rows x cols) = U diag(S) V^T on the k leading values, through the
// eigenvectors of the smaller (or, with flag, the larger) of M^T M and M M^T.
void Svd(float* U, float* S, float* V, const float* M, int rows, int cols, bool flag, float* work);

}  // namespace dense
