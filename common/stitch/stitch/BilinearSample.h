#pragma once
// The samplers' bounds tests and bilinear mix, shared by the whole-block samplers
// and the ones that add straight into a running sum. A source may be held as a
// window of its rows: positions stay in the whole source's rows.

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

// Rows firstRow .. firstRow + pixels' rows - 1 of a source of fullRows rows.
struct SourceRows {
    const ZMR::CImage<float>& pixels;
    int firstRow;
    int fullRows;

    explicit SourceRows(const ZMR::CImage<float>& whole) : pixels(whole), firstRow(0), fullRows(whole.nRows()) {}
    SourceRows(const ZMR::CImage<float>& window, int first, int rows) : pixels(window), firstRow(first), fullRows(rows)
    {
    }
    int rows() const { return fullRows; }
    int cols() const { return pixels.nCols(); }
    int bands() const { return pixels.nBands(); }
};

// Band k of the mix is written to out[k]; (y, x) has passed BilinearInside.
inline void BilinearValue(float* out, const SourceRows& source, float y, float x)
{
    const int u = static_cast<int>(y), v = static_cast<int>(x);  // non-negative: floor
    const float a = y - u, b = x - v;
    const ZMR::CImage<float>& p = source.pixels;
    const int bands = p.nBands();
    const float* s00 = p.pixelReference(u - source.firstRow, v, 0);
    const float* s01 = s00 + p.colStride();
    const float* s10 = s00 + p.rowStride();
    const float* s11 = s10 + p.colStride();
    const float w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
    for (int k = 0; k < bands; ++k)
        out[k] = w00 * s00[k] + w10 * s10[k] + w01 * s01[k] + w11 * s11[k];
}

}  // namespace render_detail
