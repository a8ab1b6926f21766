#pragma once
// The samplers' bounds tests and bilinear mix, shared by the whole-block samplers
// and the ones that add straight into a running sum. A source may be held as a
// window of its rows: positions stay in the whole source's rows.

#include <cstddef>

#include "Image.h"

namespace render_detail {

// The range tests run in float before any conversion, so the invalid marker and
// NaN are rejected without ever being cast to int.

// trunc(y) in [0, rows): positions just above -1 still read row 0.
inline bool NearestInside(float y, float x, int rows, int cols)
{
    return y > -1.0f && y < static_cast<float>(rows) && x > -1.0f && x < static_cast<float>(cols);
}

// floor(y) in [0, rows - 1): the last row and column cannot start a 2 x 2 neighbourhood.
inline bool BilinearInside(float y, float x, int rows, int cols)
{
    return y >= 0.0f && y < static_cast<float>(rows - 1) && x >= 0.0f && x < static_cast<float>(cols - 1);
}

// Rows firstRow .. of a source of fullRows x cols pixels, held row after row from
// data on (the whole source, or a window of it read back from a file).
struct SourceRows {
    const float* data;
    int firstRow;
    int fullRows;
    int cols;
    int bands;

    explicit SourceRows(const ZMR::CImage<float>& whole)
        : data(whole.m_pData), firstRow(0), fullRows(whole.nRows()), cols(whole.nCols()), bands(whole.nBands())
    {
    }
    SourceRows(const float* window, int first, int rows, int columns, int bandCount)
        : data(window), firstRow(first), fullRows(rows), cols(columns), bands(bandCount)
    {
    }
};

// Band k of the mix is written to out[k]; (y, x) has passed BilinearInside.
inline void BilinearValue(float* out, const SourceRows& source, float y, float x)
{
    const int u = static_cast<int>(y), v = static_cast<int>(x);  // non-negative: floor
    const float a = y - u, b = x - v;
    const int bands = source.bands;
    const std::size_t rowStride = static_cast<std::size_t>(source.cols) * bands;
    const float* s00 = source.data + static_cast<std::size_t>(u - source.firstRow) * rowStride +
                       static_cast<std::size_t>(v) * bands;
    const float* s01 = s00 + bands;
    const float* s10 = s00 + rowStride;
    const float* s11 = s10 + bands;
    const float w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
    for (int k = 0; k < bands; ++k)
        out[k] = w00 * s00[k] + w10 * s10[k] + w01 * s01[k] + w11 * s11[k];
}

}  // namespace render_detail
