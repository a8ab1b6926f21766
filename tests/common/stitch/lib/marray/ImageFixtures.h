#pragma once
// Small images written out value by value, and their contents read back as vectors.

#include <vector>

#include "Image.h"
#include "Matrix.h"

namespace fixtures {

template <class T>
ZMR::CImage<T> MakeImage(int rows, int cols, int bands, const std::vector<T>& values)
{
    ZMR::CImage<T> im(rows, cols, bands);
    for (int i = 0; i < im.m_nData && i < static_cast<int>(values.size()); ++i)
        im[i] = values[i];
    return im;
}

// rows x cols x bands with value(r, c, k) = f(r, c, k).
template <class T, class F>
ZMR::CImage<T> ImageOf(int rows, int cols, int bands, F f)
{
    ZMR::CImage<T> im(rows, cols, bands);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int k = 0; k < bands; ++k)
                im(r, c, k) = static_cast<T>(f(r, c, k));
    return im;
}

template <class T>
std::vector<T> Values(const CZMRArray<T>& a)
{
    return std::vector<T>(a.m_pData, a.m_pData + a.m_nData);
}

template <class T>
std::vector<int> Dims(const ZMR::CImage<T>& im)
{
    return {im.nRows(), im.nCols(), im.nBands()};
}

}  // namespace fixtures
