/*
 * Explicitly instantiates the float matrix helpers that MatrixFun.h declares extern, so files that
 * include it link to these copies.
 */
#include "MatrixFun.h"

template void Multiply(CMatrix<float>&, const CMatrix<float>&, const CMatrix<float>&);
template void Transpose(CMatrix<float>&, const CMatrix<float>&);
template void Diag(CMatrix<float>&, const CZMRArray<float>&);
template float Dot(const CMatrix<float>&, const CMatrix<float>&);
template CMatrix<float> Cross(const CMatrix<float>&, const CMatrix<float>&);
template CMatrix<float> ColSum(const CMatrix<float>&);
template CMatrix<float> ColMean(const CMatrix<float>&);
