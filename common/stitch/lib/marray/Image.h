/*
 * Image type over CZMRArray whose accessors read the shape from the base's dimension array and
 * address elements through its strides. Every copy, and every construction or assignment from a
 * plain base array, ends in Make3D, while moves between images keep the source's shape as it is.
 */
#pragma once
// ZMR::CImage<T>: rows x columns x bands, the bands of a pixel next to each other.

#include "Array.h"

namespace ZMR {

template <class T>
class CImage : public CZMRArray<T> {
public:
    using Base = CZMRArray<T>;

    CImage() = default;
    CImage(int rows, int cols, int bands) { Create(rows, cols, bands); }
    // Base() first, then the copy assignment below, so the copy goes through Make3D.
    CImage(const CImage& other) : Base() { *this = other; }
    CImage(CImage&& other) noexcept : Base(std::move(other)) {}
    CImage(const Base& other) { *this = other; }
    CImage(Base&& other) noexcept : Base(std::move(other)) { this->Make3D(); }

    void Create(int rows, int cols, int bands)
    {
        const int dims[3] = {rows, cols, bands};
        Base::Create(dims, 3);
    }
    // size needs at least three entries, in the order rows, columns, bands that size() returns.
    void Create(const CZMRArray<int>& size) { Create(size[0], size[1], size[2]); }
    // For a writer that sets every pixel at once: the zero-fill would be wasted.
    void CreateForOverwrite(int rows, int cols, int bands)
    {
        const int dims[3] = {rows, cols, bands};
        Base::CreateForOverwrite(dims, 3);
    }

    CImage& operator=(const CImage& other)
    {
        Base::operator=(other);
        this->Make3D();
        return *this;
    }
    CImage& operator=(CImage&& other) noexcept
    {
        Base::operator=(std::move(other));
        return *this;
    }
    CImage& operator=(const Base& other)
    {
        Base::operator=(other);
        this->Make3D();
        return *this;
    }
    CImage& operator=(Base&& other) noexcept
    {
        Base::operator=(std::move(other));
        this->Make3D();
        return *this;
    }
    CImage& operator=(T v)
    {
        Base::operator=(v);
        return *this;
    }

    // An empty array reports 0 for every extent, whatever its dimensions hold.
    int nRows() const { return this->m_nData == 0 ? 0 : this->m_pDims[0]; }
    int nCols() const { return this->m_nData == 0 ? 0 : this->m_pDims[1]; }
    int nBands() const { return this->m_nData == 0 ? 0 : this->m_pDims[2]; }
    // Strides count elements, not bytes.
    int rowStride() const { return this->m_pStrides[0]; }
    int colStride() const { return this->m_pStrides[1]; }

    CZMRArray<int> size() const
    {
        CZMRArray<int> result(3);
        result[0] = nRows();
        result[1] = nCols();
        result[2] = nBands();
        return result;
    }

    T& operator()(int r, int c, int b)
    {
        // No bounds check: r, c and b must lie within the extents.
        return this->m_pData[r * this->m_pStrides[0] + c * this->m_pStrides[1] + b * this->m_pStrides[2]];
    }
    T operator()(int r, int c, int b) const
    {
        return this->m_pData[r * this->m_pStrides[0] + c * this->m_pStrides[1] + b * this->m_pStrides[2]];
    }
    T* pixelReference(int r, int c, int b) const
    {
        return this->m_pData + r * this->m_pStrides[0] + c * this->m_pStrides[1] + b * this->m_pStrides[2];
    }
};

// Explicit instantiation declarations: files that include this use instantiations from another
// translation unit instead of making their own.
extern template class CImage<float>;
extern template class CImage<int>;
extern template class CImage<unsigned char>;

}  // namespace ZMR
