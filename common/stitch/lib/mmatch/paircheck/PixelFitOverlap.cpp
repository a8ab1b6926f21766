#include "PixelFitOverlap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Narrows the columns [lo, hi] to those where base + slope j lies from `from` to `to`.
void Narrow(double base, double slope, double from, double to, double& lo, double& hi)
{
    if (slope == 0.0) {
        if (!(base >= from && base <= to))
            hi = lo - 1.0;
        return;
    }
    double a = (from - base) / slope, b = (to - base) / slope;
    if (slope < 0.0)
        std::swap(a, b);
    lo = std::max(lo, a), hi = std::min(hi, b);
}

}  // namespace

void OverlapRows::Find(const CentredSimilarity& s, const GrayScan& k, const GrayScan& l, float reach)
{
    m_firstRow = 3;
    m_columns.clear();
    kTop = lTop = kLeft = lLeft = 0;
    kBottom = lBottom = kRight = lRight = -1;
    // A term that is not finite leaves Map no finite position anywhere.
    for (float term : {s.a, s.b, s.shiftRow, s.shiftCol, s.r0, s.c0})
        if (!std::isfinite(term))
            return;
    const double a = s.a, b = s.b, r0 = s.r0, c0 = s.c0;
    const double tk = k.toFull, ok = k.offset, tl = l.toFull, ol = l.offset;
    // In l's pixels, row i and column j of k go to (Ar i + Br j + Cr, Ac i + Bc j + Cc).
    const double Ar = a * tk / tl, Br = b * tk / tl, Ac = -b * tk / tl, Bc = a * tk / tl;
    const double Cr = (a * (ok - r0) + b * (ok - c0) + s.shiftRow - ol) / tl;
    const double Cc = (-b * (ok - r0) + a * (ok - c0) + s.shiftCol - ol) / tl;
    // Map rounds a few times at the size of its terms, a few parts in ten million of
    // them; the margin allows a hundred times that, and a pixel.
    const double extent = static_cast<double>(std::max(k.rows, k.cols)) * tk + std::fabs(ok);
    const double terms = (std::fabs(a) + std::fabs(b)) * (extent + std::fabs(r0) + std::fabs(c0)) +
                         std::fabs(static_cast<double>(s.shiftRow)) + std::fabs(static_cast<double>(s.shiftCol)) +
                         std::fabs(ol);
    const double wide = static_cast<double>(reach) + 1.0 + 1e-5 * terms / tl;
    const double rowFrom = 3.0 - wide, rowTo = l.rows - 4.0 + wide;
    const double colFrom = 3.0 - wide, colTo = l.cols - 4.0 + wide;
    const int lastRow = k.rows - 4, lastCol = k.cols - 4;
    for (int i = 3; i <= lastRow; ++i) {
        double lo = 3.0, hi = lastCol;
        Narrow(Ar * i + Cr, Br, rowFrom, rowTo, lo, hi);
        Narrow(Ac * i + Cc, Bc, colFrom, colTo, lo, hi);
        int first = 0, last = -1;
        if (lo <= hi) {
            first = static_cast<int>(std::ceil(lo));
            last = static_cast<int>(std::floor(hi));
        }
        m_columns.emplace_back(first, last);
        if (first > last)
            continue;
        if (Empty())
            kTop = i, kLeft = first, kRight = last;
        kBottom = i;
        kLeft = std::min(kLeft, first), kRight = std::max(kRight, last);
    }
    if (Empty())
        return;
    // An affine map keeps the box's pixels within its corners' bounds.
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    double rowLo = kInfinite, rowHi = -kInfinite, colLo = kInfinite, colHi = -kInfinite;
    for (int i : {kTop, kBottom})
        for (int j : {kLeft, kRight}) {
            const double r = Ar * i + Br * j + Cr, c = Ac * i + Bc * j + Cc;
            rowLo = std::min(rowLo, r), rowHi = std::max(rowHi, r);
            colLo = std::min(colLo, c), colHi = std::max(colHi, c);
        }
    // Only positions 3 pixels in from l's edges are read.
    rowLo = std::max(3.0, rowLo - wide), rowHi = std::min(l.rows - 4.0, rowHi + wide);
    colLo = std::max(3.0, colLo - wide), colHi = std::min(l.cols - 4.0, colHi + wide);
    if (!(rowLo <= rowHi && colLo <= colHi))
        return;
    lTop = static_cast<int>(std::floor(rowLo)) - 1, lBottom = static_cast<int>(std::floor(rowHi)) + 2;
    lLeft = static_cast<int>(std::floor(colLo)) - 1, lRight = static_cast<int>(std::floor(colHi)) + 2;
}
