/*
 * CMatrix is a row-major two-dimensional view over CZMRArray storage that adds row and column
 * access, sizing and identity fill. Copies and conversions from a plain array run Make2D after the
 * base assignment. Moves from another CMatrix only perform the base's move.
 */
#pragma once
// CMatrix<T>: the two-dimensional array, element (r, c) at r * cols + c. Point sets
// travel as d x N matrices, one point per column.

#include "Array.h"

template <class T>
class CMatrix : public CZMRArray<T> {
public:
    using Base = CZMRArray<T>;

    CMatrix() = default;
    CMatrix(int rows, int cols) { Create(rows, cols); }
    // Starts from an empty base and goes through operator=, so the copy also gets Make2D.
    CMatrix(const CMatrix& other) : Base() { *this = other; }
    CMatrix(CMatrix&& other) noexcept : Base(std::move(other)) {}
    CMatrix(const Base& other) { *this = other; }
    CMatrix(Base&& other) noexcept : Base(std::move(other)) { this->Make2D(); }

    void Create(int rows, int cols)
    {
        const int dims[2] = {rows, cols};
        Base::Create(dims, 2);
    }
    void Create(const CZMRArray<int>& size) { Create(size[0], size[1]); }

    CMatrix& operator=(const CMatrix& other)
    {
        Base::operator=(other);
        this->Make2D();
        return *this;
    }
    CMatrix& operator=(CMatrix&& other) noexcept
    {
        Base::operator=(std::move(other));
        return *this;
    }
    CMatrix& operator=(const Base& other)
    {
        Base::operator=(other);
        this->Make2D();
        return *this;
    }
    CMatrix& operator=(Base&& other) noexcept
    {
        Base::operator=(std::move(other));
        this->Make2D();
        return *this;
    }
    CMatrix& operator=(T v)
    {
        Base::operator=(v);
        this->Make2D();
        return *this;
    }

    // An empty array reports 0 rows and columns without reading m_pDims.
    int nRows() const { return this->m_nData == 0 ? 0 : this->m_pDims[0]; }
    int nCols() const { return this->m_nData == 0 ? 0 : this->m_pDims[1]; }
    int rowStride() const { return this->m_pStrides[0]; }

    CZMRArray<int> size() const
    {
        CZMRArray<int> result(2);
        result[0] = nRows();
        result[1] = nCols();
        return result;
    }

    // The index is r times the row stride plus c, so the elements of a row are taken as adjacent.
    T& operator()(int r, int c) { return this->m_pData[r * this->m_pStrides[0] + c]; }
    T operator()(int r, int c) const { return this->m_pData[r * this->m_pStrides[0] + c]; }
    T* elementReference(int r, int c) const { return this->m_pData + r * this->m_pStrides[0] + c; }

    CMatrix row(int r) const
    {
        CMatrix result(1, nCols());
        for (int c = 0; c < nCols(); ++c)
            result(0, c) = (*this)(r, c);
        return result;
    }

    CMatrix col(int c) const
    {
        CMatrix result(nRows(), 1);
        for (int r = 0; r < nRows(); ++r)
            result(r, 0) = (*this)(r, c);
        return result;
    }

    void eye()
    {
        this->zeros();
        // Non-square matrices get ones on the leading diagonal only: a 2 x 3 matrix gets (0, 0)
        // and (1, 1).
        const int n = nRows() < nCols() ? nRows() : nCols();
        for (int i = 0; i < n; ++i)
            (*this)(i, i) = 1;
    }
};

// These two element types are instantiated in another translation unit, not in each file that
// includes this header.
extern template class CMatrix<float>;
extern template class CMatrix<int>;
