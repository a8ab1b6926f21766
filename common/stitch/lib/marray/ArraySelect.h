#pragma once
// Selection of elements, rows, columns and blocks, and block copies into a
// destination that keeps its shape. All bounds are inclusive and trusted.

#include <algorithm>
#include <cstring>
#include <utility>

#include "ArrayCount.h"
#include "ArrayShape.h"
#include "EngineAssert.h"
#include "Matrix.h"

// out = 1-D copy of a's flat elements i0 ... i1.
template <class T>
void Select(CZMRArray<T>& out, const CZMRArray<T>& a, int i0, int i1)
{
    if (&out == &a)
        return marray_detail::ViaTemporary(out, [&](CZMRArray<T>& result) { Select(result, a, i0, i1); });
    out.Create(i1 - i0 + 1);
    if (out.m_nData > 0)
        std::memcpy(out.m_pData, a.m_pData + i0, sizeof(T) * static_cast<std::size_t>(out.m_nData));
}

// out = rows r0 ... r1, columns c0 ... c1 of M.
template <class T>
void Select(CMatrix<T>& out, const CMatrix<T>& M, int r0, int c0, int r1, int c1)
{
    if (&out == &M)
        return marray_detail::ViaTemporary(out, [&](CMatrix<T>& result) { Select(result, M, r0, c0, r1, c1); });
    const int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
    out.Create(rows, cols);
    if (out.m_nData == 0)
        return;
    for (int r = 0; r < rows; ++r)
        std::memcpy(out.elementReference(r, 0), M.elementReference(r0 + r, c0), sizeof(T) * static_cast<std::size_t>(cols));
}

template <class T>
void SelectRow(CMatrix<T>& out, const CMatrix<T>& M, int r)
{
    Select(out, M, r, 0, r, M.nCols() - 1);
}

// out = rows x k: column i is column columns[i] of M.
template <class T>
void SelectCols(CMatrix<T>& out, const CMatrix<T>& M, CZMRArray<int> columns)
{
    if (&out == &M)
        return marray_detail::ViaTemporary(out, [&](CMatrix<T>& result) { SelectCols(result, M, columns); });
    const int rows = M.nRows(), k = columns.m_nData;
    out.Create(rows, k);
    for (int r = 0; r < rows; ++r) {
        const T* from = M.elementReference(r, 0);
        T* to = out.elementReference(r, 0);
        for (int i = 0; i < k; ++i)
            to[i] = from[columns.m_pData[i]];
    }
}

namespace marray_detail {
// Runs f(dstRow, srcRow, count) for each row of the block rows r0 ... r1, columns
// c0 ... c1 of src placed at (r, c) in dst, cut at dst's bottom and right edges.
template <class T, class RowOp>
void ForBlockRows(CMatrix<T>& dst, int r, int c, const CMatrix<T>& src, int r0, int c0, int r1, int c1, RowOp rowOp)
{
    const int rows = std::min(dst.nRows() - r, r1 - r0 + 1);
    const int cols = std::min(dst.nCols() - c, c1 - c0 + 1);
    if (rows <= 0 || cols <= 0)
        return;
    if (&dst == &src) {
        // The block may overlap its own destination: read it out first.
        CMatrix<T> block;
        Select(block, src, r0, c0, r0 + rows - 1, c0 + cols - 1);
        ForBlockRows(dst, r, c, block, 0, 0, rows - 1, cols - 1, rowOp);
        return;
    }
    for (int i = 0; i < rows; ++i)
        rowOp(dst.m_pData + static_cast<std::size_t>(r + i) * dst.rowStride() + c,
              src.m_pData + static_cast<std::size_t>(r0 + i) * src.rowStride() + c0, cols);
}
}  // namespace marray_detail

// Copies the block into dst with its top-left at (r, c); dst keeps its shape.
template <class T>
void Copy(CMatrix<T>& dst, int r, int c, const CMatrix<T>& src, int r0, int c0, int r1, int c1)
{
    marray_detail::ForBlockRows(dst, r, c, src, r0, c0, r1, c1, [](T* to, const T* from, int count) {
        std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(count));
    });
}

template <class T>
void Copy(CMatrix<T>& dst, int r, int c, const CMatrix<T>& src)
{
    Copy(dst, r, c, src, 0, 0, src.nRows() - 1, src.nCols() - 1);
}

// Like the block Copy, adding each source element to the destination element.
template <class T>
void Add(CMatrix<T>& dst, int r, int c, const CMatrix<T>& src, int r0, int c0, int r1, int c1)
{
    marray_detail::ForBlockRows(dst, r, c, src, r0, c0, r1, c1, [](T* to, const T* from, int count) {
        for (int j = 0; j < count; ++j)
            to[j] += from[j];
    });
}

template <class T>
void Add(CMatrix<T>& dst, int r, int c, const CMatrix<T>& src)
{
    Add(dst, r, c, src, 0, 0, src.nRows() - 1, src.nCols() - 1);
}

// n-dimensional block copy: B's block startB ... endB into A from startA on, cut
// at A's far edges; positions run in row-major order.
template <class T>
void Copy(CZMRArray<T>& A, const CZMRArray<int>& startA, const CZMRArray<T>& B, const CZMRArray<int>& startB,
          const CZMRArray<int>& endB)
{
    if (&A == &B) {
        const CZMRArray<T> source = B;
        Copy(A, startA, source, startB, endB);
        return;
    }
    const int nDims = startA.m_nData;
    if (nDims == 0)
        return;
    CZMRArray<int> endA(nDims);
    CZMRArray<int> endBUsed = endB;
    for (int d = 0; d < nDims; ++d) {
        const int requested = endB[d] - startB[d] + 1;
        const int room = (d < A.m_nDims ? A.m_pDims[d] : 0) - startA[d];
        const int extent = std::min(requested, room);
        if (extent <= 0)
            return;  // nothing of the block lies inside A
        endA[d] = startA[d] + extent - 1;
        endBUsed[d] = startB[d] + extent - 1;
    }
    CArrayCount toA, fromB;
    const int nCount1 = toA.Create(startA, endA, A.stride());
    const int nCount2 = fromB.Create(startB, endBUsed, B.stride());
    ENGINE_ASSERT("common/stitch/lib/marray/ArrayFun", nCount1 == nCount2);
    // Both blocks end in the same run along their last, contiguous dimension: walk
    // only the runs and move each at once, in the same element order.
    const int run = endA[nDims - 1] - startA[nDims - 1] + 1;
    if (startB.m_nData == nDims && run > 1) {
        endA[nDims - 1] = startA[nDims - 1];
        endBUsed[nDims - 1] = startB[nDims - 1];
        const int runs = toA.Create(startA, endA, A.stride());
        fromB.Create(startB, endBUsed, B.stride());
        for (int i = 0; i < runs; ++i) {
            std::memcpy(A.m_pData + toA.m_offset, B.m_pData + fromB.m_offset, sizeof(T) * static_cast<std::size_t>(run));
            toA.IncCount();
            fromB.IncCount();
        }
        return;
    }
    for (int i = 0; i < nCount1; ++i) {
        A.m_pData[toA.m_offset] = B.m_pData[fromB.m_offset];
        toA.IncCount();
        fromB.IncCount();
    }
}

// Exchanges the buffers and shapes of two arrays; nothing is copied.
template <class T>
void Swap(CZMRArray<T>& a, CZMRArray<T>& b)
{
    std::swap(a.m_pData, b.m_pData);
    std::swap(a.m_pDims, b.m_pDims);
    std::swap(a.m_pStrides, b.m_pStrides);
    std::swap(a.m_nDims, b.m_nDims);
    std::swap(a.m_nData, b.m_nData);
}

inline void Swap(float& x, float& y)
{
    std::swap(x, y);
}

extern template void Select(CZMRArray<float>&, const CZMRArray<float>&, int, int);
extern template void Select(CMatrix<float>&, const CMatrix<float>&, int, int, int, int);
extern template void SelectRow(CMatrix<float>&, const CMatrix<float>&, int);
extern template void SelectCols(CMatrix<float>&, const CMatrix<float>&, CZMRArray<int>);
extern template void SelectCols(CMatrix<int>&, const CMatrix<int>&, CZMRArray<int>);
extern template void Copy(CMatrix<float>&, int, int, const CMatrix<float>&, int, int, int, int);
extern template void Copy(CMatrix<int>&, int, int, const CMatrix<int>&, int, int, int, int);
extern template void Copy(CMatrix<float>&, int, int, const CMatrix<float>&);
extern template void Add(CMatrix<float>&, int, int, const CMatrix<float>&, int, int, int, int);
extern template void Add(CMatrix<float>&, int, int, const CMatrix<float>&);
extern template void Copy(CZMRArray<float>&, const CZMRArray<int>&, const CZMRArray<float>&, const CZMRArray<int>&,
                          const CZMRArray<int>&);
extern template void Copy(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&,
                          const CZMRArray<int>&);
extern template void Copy(CZMRArray<unsigned char>&, const CZMRArray<int>&, const CZMRArray<unsigned char>&,
                          const CZMRArray<int>&, const CZMRArray<int>&);
extern template void Swap(CZMRArray<float>&, CZMRArray<float>&);
