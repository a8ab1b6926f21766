#pragma once
// Matrix products and the small vector helpers on d x N point sets.

#include <utility>

#include "ArrayShape.h"
#include "EngineAssert.h"
#include "Matrix.h"

// Product of M1 (r x k) and M2 (k x c). Each element accumulates its k products
// in order, starting from zero.
template <class T>
void Multiply(CMatrix<T>& out, const CMatrix<T>& M1, const CMatrix<T>& M2)
{
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", M1.nCols() == M2.nRows());
    if (&out == &M1 || &out == &M2)
        return marray_detail::ViaTemporary(out, [&](CMatrix<T>& result) { Multiply(result, M1, M2); });
    const int rows = M1.nRows(), inner = M1.nCols(), cols = M2.nCols();
    out.Create(rows, cols);
    // Row order of the loops keeps the memory walk sequential; every element still
    // sums its products in k order.
    for (int r = 0; r < rows; ++r) {
        T* outRow = out.m_pData + static_cast<std::size_t>(r) * cols;
        const T* m1Row = M1.m_pData + static_cast<std::size_t>(r) * inner;
        for (int k = 0; k < inner; ++k) {
            const T m1 = m1Row[k];
            const T* m2Row = M2.m_pData + static_cast<std::size_t>(k) * cols;
            for (int c = 0; c < cols; ++c)
                outRow[c] += m1 * m2Row[c];
        }
    }
}

template <class T>
CMatrix<T> operator*(const CMatrix<T>& M1, const CMatrix<T>& M2)
{
    CMatrix<T> out;
    Multiply(out, M1, M2);
    return out;
}

template <class T>
void Transpose(CMatrix<T>& out, const CMatrix<T>& M)
{
    if (&out == &M)
        return marray_detail::ViaTemporary(out, [&](CMatrix<T>& result) { Transpose(result, M); });
    const int rows = M.nRows(), cols = M.nCols();
    out.Create(cols, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out.m_pData[static_cast<std::size_t>(c) * rows + r] = M.m_pData[static_cast<std::size_t>(r) * cols + c];
}

template <class T>
CMatrix<T> Transpose(const CMatrix<T>& M)
{
    CMatrix<T> out;
    Transpose(out, M);
    return out;
}

// n x n with v's n elements on the diagonal.
template <class T>
void Diag(CMatrix<T>& out, const CZMRArray<T>& v)
{
    if (marray_detail::SameObject(out, v))
        return marray_detail::ViaTemporary(out, [&](CMatrix<T>& result) { Diag(result, v); });
    const int n = v.m_nData;
    out.Create(n, n);
    for (int i = 0; i < n; ++i)
        out(i, i) = v.m_pData[i];
}

template <class T>
CMatrix<T> Diag(const CZMRArray<T>& v)
{
    CMatrix<T> out;
    Diag(out, v);
    return out;
}

// Dot product of two column vectors, summed in index order.
template <class T>
T Dot(const CMatrix<T>& M1, const CMatrix<T>& M2)
{
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", M1.nRows() == M2.nRows());
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", M1.nCols() == 1);
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", M2.nCols() == 1);
    T sum = 0;
    for (int i = 0; i < M1.m_nData; ++i)
        sum += M1.m_pData[i] * M2.m_pData[i];
    return sum;
}

template <class T>
CMatrix<T> Cross(const CMatrix<T>& a, const CMatrix<T>& b)
{
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", a.nRows() == 3);
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", b.nRows() == 3);
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", a.nCols() == 1);
    ENGINE_ASSERT("common/stitch/lib/marray/MatrixFun", b.nCols() == 1);
    CMatrix<T> out(3, 1);
    out[0] = a[1] * b[2] - b[1] * a[2];
    out[1] = a[2] * b[0] - b[2] * a[0];
    out[2] = a[0] * b[1] - b[0] * a[1];
    return out;
}

// rows x 1: the sum of M's column vectors.
template <class T>
CMatrix<T> ColSum(const CMatrix<T>& M)
{
    const int rows = M.nRows(), cols = M.nCols();
    CMatrix<T> out(rows, 1);
    for (int r = 0; r < rows; ++r) {
        T sum = 0;
        const T* row = M.m_pData + static_cast<std::size_t>(r) * cols;
        for (int c = 0; c < cols; ++c)
            sum += row[c];
        out[r] = sum;
    }
    return out;
}

// The mean column: the centroid of a d x N point set.
template <class T>
CMatrix<T> ColMean(const CMatrix<T>& M)
{
    CMatrix<T> out = ColSum(M);
    const T cols = T(M.nCols());
    for (int r = 0; r < out.m_nData; ++r)
        out[r] /= cols;
    return out;
}

extern template void Multiply(CMatrix<float>&, const CMatrix<float>&, const CMatrix<float>&);
extern template void Transpose(CMatrix<float>&, const CMatrix<float>&);
extern template void Diag(CMatrix<float>&, const CZMRArray<float>&);
extern template float Dot(const CMatrix<float>&, const CMatrix<float>&);
extern template CMatrix<float> Cross(const CMatrix<float>&, const CMatrix<float>&);
extern template CMatrix<float> ColSum(const CMatrix<float>&);
extern template CMatrix<float> ColMean(const CMatrix<float>&);
