/*
 * Blends one-band opacity marks into an image at sub-pixel positions. Mark shifts the mark
 * bilinearly by the fractional part of its top-left into the painter's buffer, then BlendMark
 * mixes the colour in, clipped to the image. Line, Cross and Circle place series of such marks.
 * The two-tone forms draw a dark, wide pass before a light, narrow one. Line first narrows its
 * steps to those near the image, so far-off end points cost nothing.
 */
#include "MarkPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Palette.h"

namespace NGraphics {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Narrows [first, last] to the steps i whose position p0 + i * step lies strictly
// between lo and hi; false when none does.
bool NarrowToVisibleSteps(double p0, double step, double lo, double hi, double& first, double& last)
{
    // A zero step keeps every mark at p0, so either all of them are visible or none is; a line
    // along one row has step 0 in x.
    if (step == 0)
        return p0 > lo && p0 < hi && first <= last;
    double a = (lo - p0) / step, b = (hi - p0) / step;
    if (a > b)
        std::swap(a, b);
    // floor and ceil widen the range by up to one step, so the outermost partly visible marks stay
    // in and Mark clips the rest. For example, p0 = -100, step = 1, lo = -8 and hi = 108 give
    // steps 92 to 208, which are then cut to the caller's range.
    first = std::max(first, std::floor(a));
    last = std::min(last, std::ceil(b));
    return first <= last;
}

}  // namespace

template <class T>
void BlendMark(ZMR::CImage<T>& im, int r0, int c0, const CZMRArray<float>& colour, const float* mark, int rows,
               int cols, int bands)
{
    // Computed in 64 bits so that rs - r0 and the counts cannot overflow for corners near the int
    // limits. For example, r0 = -2 with an 8-row mark gives rs = 0 and markRow = 2, and six mark
    // rows are blended.
    const std::int64_t rs = std::max(0, r0), cs = std::max(0, c0);
    const std::int64_t markRow = rs - r0, markCol = cs - c0;
    const std::int64_t nRows = std::min<std::int64_t>(rows - markRow, im.nRows() - rs);
    const std::int64_t nCols = std::min<std::int64_t>(cols - markCol, im.nCols() - cs);
    if (nRows <= 0 || nCols <= 0)
        return;
    const int imBands = im.nBands();
    // Bands beyond the colour or the image are left untouched, and only the mark's first band is
    // read as opacity.
    const int colourBands = std::min(imBands, colour.m_nData);
    const float* paint = colour.m_pData;
    for (std::int64_t i = 0; i < nRows; ++i) {
        T* p = im.pixelReference(static_cast<int>(rs + i), static_cast<int>(cs), 0);
        const float* alpha = mark + ((markRow + i) * cols + markCol) * bands;
        for (std::int64_t j = 0; j < nCols; ++j, p += imBands, alpha += bands) {
            const float a = *alpha;
            // Each band moves toward the paint by the opacity a: 0 keeps the pixel, 1 replaces it.
            for (int k = 0; k < colourBands; ++k)
                p[k] = static_cast<T>(p[k] * (1 - a) + a * paint[k]);
        }
    }
}

void ShiftMark(float* out, const ZMR::CImage<float>& mark, float fr, float fc)
{
    const int rows = mark.nRows(), cols = mark.nCols(), bands = mark.nBands();
    // The four weights sum to 1; for example, fr = 0.25 and fc = 0.5 give 0.125, 0.125, 0.375 and
    // 0.375.
    const float wUpLeft = fr * fc, wUp = fr * (1 - fc), wLeft = (1 - fr) * fc, wHere = (1 - fr) * (1 - fc);
    for (int r = 0; r < rows; ++r) {
        const float* here = mark.pixelReference(r, 0, 0);
        // The first row reads itself as the row above, and the first column as its left neighbour,
        // so edge pixels repeat outside.
        const float* up = r > 0 ? here - mark.rowStride() : here;
        for (int c = 0; c < cols; ++c) {
            const int left = c > 0 ? -bands : 0;
            for (int k = 0; k < bands; ++k, ++out) {
                const int x = c * bands + k;
                *out = wUpLeft * up[x + left] + wUp * up[x] + wLeft * here[x + left] + wHere * here[x];
            }
        }
    }
}

template <class T>
void CMarkPainter<T>::Mark(float x, float y, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark)
{
    const int rows = mark.nRows(), cols = mark.nCols();
    if (rows == 0 || cols == 0)
        return;
    // This top-left puts the mark's centre on (x, y). An 8-row mark at x = 10.3 has top 6.8, so it
    // is drawn at row 6 shifted down by 0.8.
    const float top = x - (rows - 1) / 2.0f;
    const float left = y - (cols - 1) / 2.0f;
    // Written so that NaN and infinite positions fail too: they must not reach an int.
    if (!(top > -rows && top < m_image.nRows() && left > -cols && left < m_image.nCols()))
        return;
    const float r0 = std::floor(top), c0 = std::floor(left);
    // The buffer grows to the largest mark seen and is reused for later marks.
    m_shifted.resize(mark.m_nData);
    ShiftMark(m_shifted.data(), mark, top - r0, left - c0);
    BlendMark(m_image, static_cast<int>(r0), static_cast<int>(c0), colour, m_shifted.data(), rows, cols,
              mark.nBands());
}

template <class T>
void CMarkPainter<T>::Mark2(float x, float y, const CZMRArray<float>& c1, const ZMR::CImage<float>& m1,
                            const CZMRArray<float>& c2, const ZMR::CImage<float>& m2)
{
    // The m2 pass goes first so that the c2 pass lands on top of it.
    Mark(x, y, c1, m2);
    Mark(x, y, c2, m1);
}

template <class T>
void CMarkPainter<T>::Line(float x0, float y0, float x1, float y1, const CZMRArray<float>& colour,
                           const ZMR::CImage<float>& mark)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    // Marks go at whole unit steps from the start, as many as the rounded length. For example, (0,
    // 0) to (3, 4) has length 5, giving marks at steps 0 to 4 along (0.6, 0.8).
    const double n = std::floor(length + 0.5);
    // A zero, sub-half or non-finite length skips the series, but the end mark below is still
    // tried.
    if (std::isfinite(length) && n >= 1) {
        const float sx = dx / length, sy = dy / length;
        // Only the marks that can touch the image: a wild end point far outside
        // must not cost a mark per pixel of its length.
        double first = 0, last = n - 1;
        const int markRows = mark.nRows(), markCols = mark.nCols();
        // The bounds are widened by the mark size because a mark centred just outside the image
        // can still overlap it.
        if (NarrowToVisibleSteps(x0, sx, -markRows, m_image.nRows() + markRows, first, last) &&
            NarrowToVisibleSteps(y0, sy, -markCols, m_image.nCols() + markCols, first, last)) {
            for (auto i = static_cast<std::int64_t>(first); i <= static_cast<std::int64_t>(last); ++i)
                Mark(x0 + i * sx, y0 + i * sy, colour, mark);
        }
    }
    // The end point gets its own Mark call in every case, so even a zero-length line draws one
    // mark.
    Mark(x1, y1, colour, mark);
}

template <class T>
void CMarkPainter<T>::Line2(float x0, float y0, float x1, float y1)
{
    Line(x0, y0, x1, y1, col1(), mark2());
    Line(x0, y0, x1, y1, col2(), mark1());
}

template <class T>
void CMarkPainter<T>::Cross(float x, float y, float s, const CZMRArray<float>& colour,
                            const ZMR::CImage<float>& mark)
{
    // Each diagonal ends in its own mark, so a cross has marks at all four corners.
    Line(x - s, y - s, x + s, y + s, colour, mark);
    Line(x + s, y - s, x - s, y + s, colour, mark);
}

template <class T>
void CMarkPainter<T>::Circle(float x, float y, float r, const CZMRArray<float>& colour,
                             const ZMR::CImage<float>& mark)
{
    // One mark per unit of circumference: r = 3 gives ceil(18.85) = 19 marks. Negative, zero, NaN
    // or huge radii draw nothing.
    const double count = std::ceil(kTwoPi * r);
    if (!(count >= 1 && count <= INT_MAX))
        return;
    const int n = static_cast<int>(count);
    // The angle steps in float from 0, so the last mark sits one step short of 2 pi.
    const float step = static_cast<float>(kTwoPi / n);
    float a = 0;
    for (int m = 0; m < n; ++m, a += step) {
        const float cosA = static_cast<float>(std::cos(static_cast<double>(a)));
        const float sinA = static_cast<float>(std::sin(static_cast<double>(a)));
        Mark(x + r * cosA, y + r * sinA, colour, mark);
    }
}

template <class T>
void CMarkPainter<T>::Circle2(float x, float y, float r)
{
    // Black through the 8 x 8 circle goes under white through the 4 x 4 one, giving a light ring
    // with a dark rim.
    Circle(x, y, r, col1(), mark2());
    Circle(x, y, r, col2(), mark1());
}

// Only float images are instantiated.
template void BlendMark(ZMR::CImage<float>&, int, int, const CZMRArray<float>&, const float*, int, int, int);
template class CMarkPainter<float>;

}  // namespace NGraphics
