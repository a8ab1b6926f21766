/*
 * Measures how well scan k's detail matches scan l's under a 3x3 model (full-size row, column),
 * over a small grid of extra whole-pixel shifts on k's grid. SpacingFor picks a level spacing that
 * keeps the overlap near a pixel budget. The constructor picks the levels and bounds the overlap
 * on k's grid. Prepare then resamples l's detail onto k's grid over that box and its margins (the
 * canvas) and holds k's detail around it. Scan, CorrelationAt, AtL and SampleL read what Prepare
 * built, so they need it to have run first.
 */
#include "ShiftSurface.h"

#include <algorithm>
#include <cmath>

#include "Geometry.h"
#include "Linalg.h"

namespace {

// Steps either way at most: the budget keeps the overlap small, this the odd shape.
constexpr int kMostReach = 256;

// A one-pixel border is left out so that a bilinear sample's 2x2 cell and a Laplacian's four
// neighbours stay inside the scan.
bool Inside(const GrayScan& l, float row, float col)
{
    return row >= 1.0f && col >= 1.0f && row <= static_cast<float>(l.rows - 2) && col <= static_cast<float>(l.cols - 2);
}

// Calls visit(j, lRow, lCol) for columns j = left.. of row `row` of k's grid with where
// the model puts them on l's grid: along a row the model's numerators and denominator
// change by the same amount each step.
template <class Visit>
void MapRow(const CMatrix<float>& m, const GrayScan& k, const GrayScan& l, int row, int left, int count, Visit visit)
{
    // Full is linear with slope toFull, so one local column step adds toFull full-size columns;
    // each numerator and the denominator then grow by their column coefficient times toFull.
    const float r = k.Full(static_cast<float>(row)), c = k.Full(static_cast<float>(left));
    float rowTop = m(0, 0) * r + m(0, 1) * c + m(0, 2), colTop = m(1, 0) * r + m(1, 1) * c + m(1, 2);
    float under = m(2, 0) * r + m(2, 1) * c + m(2, 2);
    // Stepping these sums gives the exact projective map, with one division per coordinate per
    // pixel and no new products; float rounding accumulates slowly along long rows.
    const float rowStep = m(0, 1) * k.toFull, colStep = m(1, 1) * k.toFull, underStep = m(2, 1) * k.toFull;
    for (int j = 0; j < count; ++j, rowTop += rowStep, colTop += colStep, under += underStep)
        visit(left + j, l.Local(rowTop / under), l.Local(colTop / under));
}

// Counts the interior pixels of k whose mapped point lies inside l, and the bounding box of those
// pixels on k's grid.
Overlap FindOverlap(const CMatrix<float>& model, const GrayScan& k, const GrayScan& l)
{
    Overlap o;
    // Top and left start past any row or column, so the first pixel inside sets them; with no
    // pixel inside, count stays zero.
    o.top = k.rows, o.left = k.cols;
    for (int i = 1; i + 1 < k.rows; ++i)
        MapRow(model, k, l, i, 1, k.cols - 2, [&](int j, float lr, float lc) {
            if (!Inside(l, lr, lc))
                return;
            ++o.count;
            o.top = std::min(o.top, i), o.bottom = std::max(o.bottom, i);
            o.left = std::min(o.left, j), o.right = std::max(o.right, j);
        });
    return o;
}

// floor and ceil of a finite value as an index no further out than [low, high].
int FloorWithin(float value, int low, int high)
{
    return static_cast<int>(std::floor(std::clamp(value, static_cast<float>(low), static_cast<float>(high))));
}

int CeilWithin(float value, int low, int high)
{
    return static_cast<int>(std::ceil(std::clamp(value, static_cast<float>(low), static_cast<float>(high))));
}

// The first of every `stride`-th index from `phase` on that is at least `from`.
int FirstSampled(int from, int phase, int stride)
{
    // Rounds up onto the lattice phase, phase + stride, ...; for example from 10, phase 3 and
    // stride 4 give 3 + (10 - 3 + 3) / 4 * 4 = 11. Any from at or below phase gives phase itself.
    return from <= phase ? phase : phase + (from - phase + stride - 1) / stride * stride;
}

}  // namespace

// Picks the smallest square side s with count / s^2 (integer division) within the budget, then
// splits s^2 between rows and columns by the box's shape.
Stride StrideFor(const Overlap& box, int budget)
{
    int square = 1;
    while (box.count / (square * square) > budget)
        ++square;
    // Aspect is height over width. For a box 4 times as tall as wide, with s = 2, the column
    // stride is round(2 / 2) = 1 and the row stride is ceil(4 / 1) = 4. The product of the two
    // strides is never less than s^2.
    const float aspect = static_cast<float>(box.bottom - box.top + 1) / static_cast<float>(box.right - box.left + 1);
    Stride stride;
    if (aspect >= 1.0f) {
        stride.col = std::max(1, static_cast<int>(std::lround(static_cast<float>(square) / std::sqrt(aspect))));
        stride.row = (square * square + stride.col - 1) / stride.col;
    } else {
        stride.row = std::max(1, static_cast<int>(std::lround(static_cast<float>(square) * std::sqrt(aspect))));
        stride.col = (square * square + stride.row - 1) / stride.row;
    }
    return stride;
}

// Starts from the pyramid level nearest the spacing. It then halves while that level is finer than
// three quarters of the spacing and at least 8 pixels each way. A halved copy is owned by
// m_halved, and m_scan then points into it.
ShiftSurface::Level::Level(const GrayPyramid& pyramid, float spacing) : m_scan(&LevelNear(pyramid, spacing))
{
    while (m_scan->toFull < 0.75f * spacing && m_scan->rows >= 8 && m_scan->cols >= 8) {
        m_halved = HalveGray(*m_scan);
        m_scan = &m_halved;
    }
}

// Keeps the region off the scan's one-pixel border. A region that falls wholly outside gives zero
// rows or columns rather than a negative size.
void ShiftSurface::Detail::Make(const GrayScan& scan, int regionTop, int regionLeft, int regionBottom, int regionRight)
{
    top = std::max(1, regionTop), left = std::max(1, regionLeft);
    rows = std::max(0, std::min(scan.rows - 2, regionBottom) - top + 1);
    cols = std::max(0, std::min(scan.cols - 2, regionRight) - left + 1);
    window.Attach(scan);
    window.Hold(top, top + rows - 1, left, left + cols - 1);
}

ShiftSurface::ShiftSurface(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, float spacing)
    : m_model(model), m_k(from, spacing), m_l(to, m_k->toFull)
{
    m_box = FindOverlap(m_model, *m_k, *m_l);
}

// Reuses another level's overlap for this level instead of mapping every pixel again, keeping the
// same model.
ShiftSurface::ShiftSurface(const ShiftSurface& near, const GrayPyramid& from, const GrayPyramid& to, float spacing)
    : m_model(near.m_model), m_k(from, spacing), m_l(to, m_k->toFull)
{
    if (near.Empty())
        return;
    const GrayScan& k = *m_k;
    const GrayScan& other = *near.m_k;
    // The other level's box, one of its pixels wider all round.
    const float ratio = other.toFull / k.toFull;
    auto here = [&](int index, float grow) { return k.Local(other.Full(static_cast<float>(index))) + grow * ratio; };
    m_box.top = std::max(1, static_cast<int>(std::floor(here(near.m_box.top, -1.0f))));
    m_box.left = std::max(1, static_cast<int>(std::floor(here(near.m_box.left, -1.0f))));
    m_box.bottom = std::min(k.rows - 2, static_cast<int>(std::ceil(here(near.m_box.bottom, 1.0f))));
    m_box.right = std::min(k.cols - 2, static_cast<int>(std::ceil(here(near.m_box.right, 1.0f))));
    // The count scales with area, so a box at twice the resolution (ratio 2) expects four times
    // the pixels. A box that collapses keeps the count it started with.
    if (m_box.top <= m_box.bottom && m_box.left <= m_box.right)
        m_box.count = static_cast<int>(static_cast<float>(near.m_box.count) * ratio * ratio);
}

// Gives 0 for an empty pyramid, a model that is not 3x3, or no overlap at the coarsest level.
// Otherwise it gives the coarsest spacing, doubled once for each quartering the count needs to
// reach the budget.
float ShiftSurface::SpacingFor(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget)
{
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3)
        return 0.0f;
    // Counted on every other row and column of the coarsest level kept.
    const GrayScan& coarsest = from.back();
    const GrayScan& l = LevelNear(to, coarsest.toFull);
    int count = 0;
    // Only odd rows and odd columns are mapped, each standing for a 2x2 block, hence 4 per hit.
    for (int i = 1; i + 1 < coarsest.rows; i += 2)
        MapRow(model, coarsest, l, i, 1, coarsest.cols - 2, [&](int j, float lr, float lc) {
            count += j % 2 == 1 && Inside(l, lr, lc) ? 4 : 0;
        });
    if (count == 0)
        return 0.0f;
    float spacing = coarsest.toFull;
    // For example, 100000 overlap pixels, a budget of 10000 and a coarsest toFull of 4 go to 25000
    // at 8 and 6250 at 16, so the spacing is 16.
    for (float n = static_cast<float>(count); n > static_cast<float>(budget); n *= 0.25f)
        spacing *= 2.0f;
    return spacing;
}

float ShiftSurface::DetailAtModel(Stride stride) const
{
    // The detail at the sampled points of the overlap, worked out at each from the
    // pixels round it: 4 v minus its neighbours, smoothed by [1 2 1] both ways.
    const GrayScan& k = *m_k;
    const unsigned char* p = k.pixels.data();
    // Off the scan's border the Laplacian counts as 0, so the smoothing at the box's edge sees
    // zeros there.
    auto lap = [&](int r, int c) {
        if (r < 1 || c < 1 || r > k.rows - 2 || c > k.cols - 2)
            return 0.0f;
        const std::size_t at = static_cast<std::size_t>(r) * k.cols + c;
        return 4.0f * p[at] - p[at - 1] - p[at + 1] - p[at - k.cols] - p[at + k.cols];
    };
    double squares = 0;
    int n = 0;
    for (int i = m_box.top; i <= m_box.bottom; i += stride.row)
        MapRow(m_model, k, *m_l, i, m_box.left, m_box.right - m_box.left + 1, [&](int j, float lr, float lc) {
            if ((j - m_box.left) % stride.col != 0 || !Inside(*m_l, lr, lc))
                return;
            float value = 0;
            const float weights[3] = {0.25f, 0.5f, 0.25f};
            for (int u = -1; u <= 1; ++u)
                for (int v = -1; v <= 1; ++v)
                    value += weights[u + 1] * weights[v + 1] * lap(i + u, j + v);
            squares += static_cast<double>(value) * value;
            ++n;
        });
    // The root mean square over the sampled points that land inside l, or 0 when none does.
    return n > 0 ? static_cast<float>(std::sqrt(squares / n)) : 0.0f;
}

// From k's grid to full size, through the model, then onto l's grid.
void ShiftSurface::MapToL(float row, float col, float& lRow, float& lCol) const
{
    float r2, c2;
    MapPoint(m_model, m_k->Full(row), m_k->Full(col), r2, c2);
    lRow = m_l->Local(r2), lCol = m_l->Local(c2);
}

bool ShiftSurface::AtL(float row, float col, float& value) const
{
    float lr, lc;
    MapToL(row, col, lr, lc);
    return SampleL(lr, lc, value);
}

// Bilinear interpolation in l's held detail. It fails when the point is off l's interior or when
// its 2x2 cell is not wholly inside the held window.
bool ShiftSurface::SampleL(float lr, float lc, float& value) const
{
    if (!Inside(*m_l, lr, lc))
        return false;
    // Inside guarantees lr and lc are at least 1, so truncation here equals floor.
    const int r = static_cast<int>(lr), c = static_cast<int>(lc);
    if (r < m_dl.top || c < m_dl.left || r + 1 >= m_dl.top + m_dl.rows || c + 1 >= m_dl.left + m_dl.cols)
        return false;
    const float fr = lr - static_cast<float>(r), fc = lc - static_cast<float>(c);
    const float* upper = m_dl.Row(r) + c;
    const float* lower = m_dl.Row(r + 1) + c;
    const float top = upper[0] + fc * (upper[1] - upper[0]);
    const float bottom = lower[0] + fc * (lower[1] - lower[0]);
    value = top + fr * (bottom - top);
    return true;
}

// Builds the canvas of l's detail on k's grid and the window of k's detail that Scan and
// CorrelationAt read; the margins are the largest shifts they will ask for.
void ShiftSurface::Prepare(int marginRows, int marginCols)
{
    const GrayScan& k = *m_k;
    const GrayScan& l = *m_l;
    int top = m_box.top - marginRows, bottom = m_box.bottom + marginRows;
    int left = m_box.left - marginCols, right = m_box.right + marginCols;
    // No further than scan l's footprint on k's grid, its corners carried back.
    CMatrix<float> inverse;
    Inverse3x3(inverse, m_model);
    float lowRow = 1e9f, highRow = -1e9f, lowCol = 1e9f, highCol = -1e9f;
    for (float r : {0.0f, static_cast<float>(l.rows - 1)})
        for (float c : {0.0f, static_cast<float>(l.cols - 1)}) {
            float kr, kc;
            MapPoint(inverse, l.Full(r), l.Full(c), kr, kc);
            lowRow = std::min(lowRow, k.Local(kr)), highRow = std::max(highRow, k.Local(kr));
            lowCol = std::min(lowCol, k.Local(kc)), highCol = std::max(highCol, k.Local(kc));
        }
    // A model close to degenerate can carry a corner far off; it only ever narrows the canvas.
    if (std::isfinite(lowRow + highRow + lowCol + highCol)) {
        // The box with its margins is clipped to l's corners carried back, plus one pixel. A
        // non-finite corner, as from a model close to degenerate, leaves the wide box as it
        // stands.
        const int wideTop = top, wideBottom = bottom, wideLeft = left, wideRight = right;
        top = std::max(wideTop, FloorWithin(lowRow, wideTop, wideBottom) - 1);
        bottom = std::min(wideBottom, CeilWithin(highRow, wideTop, wideBottom) + 1);
        left = std::max(wideLeft, FloorWithin(lowCol, wideLeft, wideRight) - 1);
        right = std::min(wideRight, CeilWithin(highCol, wideLeft, wideRight) + 1);
    }
    // Scan l's detail where the canvas falls in it.
    float lowLRow = 1e9f, highLRow = -1e9f, lowLCol = 1e9f, highLCol = -1e9f;
    // Only the canvas corners are mapped; l's window takes them with two pixels spare each way.
    for (int r : {top, bottom})
        for (int c : {left, right}) {
            float lr, lc;
            MapToL(static_cast<float>(r), static_cast<float>(c), lr, lc);
            lowLRow = std::min(lowLRow, lr), highLRow = std::max(highLRow, lr);
            lowLCol = std::min(lowLCol, lc), highLCol = std::max(highLCol, lc);
        }
    if (std::isfinite(lowLRow + highLRow + lowLCol + highLCol))
        m_dl.Make(l, FloorWithin(lowLRow, 0, l.rows) - 2, FloorWithin(lowLCol, 0, l.cols) - 2,
                  CeilWithin(highLRow, 0, l.rows) + 2, CeilWithin(highLCol, 0, l.cols) + 2);
    // Each canvas row holds l's detail at the same k pixel; pixels that cannot be sampled stay 0.
    Canvas& w = m_canvas;
    w.top = top, w.left = left;
    w.rows = std::max(0, bottom - top + 1), w.cols = std::max(0, right - left + 1);
    w.values.assign(static_cast<std::size_t>(w.rows) * w.cols, 0.0f);
    // first starts past the last column and last before the first, so a row with no sample has
    // first > last and Scan skips it.
    w.first.assign(w.rows, w.cols), w.last.assign(w.rows, -1);
    for (int i = 0; i < w.rows; ++i) {
        // out is offset by -left so that it can be indexed by k's column j directly; first and
        // last are stored relative to the canvas.
        float* out = w.values.data() + static_cast<std::size_t>(i) * w.cols - left;
        MapRow(m_model, k, l, top + i, left, w.cols, [&](int j, float lr, float lc) {
            if (SampleL(lr, lc, out[j]))
                w.first[i] = std::min(w.first[i], j - left), w.last[i] = std::max(w.last[i], j - left);
        });
    }
    // Scan k's detail wherever a shift within the margins brings a point onto the canvas.
    m_dk.Make(k, top - marginRows, left - marginCols, bottom + marginRows, right + marginCols);
}

// For each shift (dr, dc), pairs k's detail at (i, j) with the canvas at (i + shiftRow, j +
// shiftCol) and takes kl / sqrt(kk * ll), a correlation about zero rather than about the means.
// Only k's sampled pixels are used, on a lattice anchored at the window's top-left.
ShiftScan ShiftSurface::Scan(int rowReach, int colReach, Stride stride, int centreRow, int centreCol, int apart) const
{
    ShiftScan scan;
    const Canvas& w = m_canvas;
    const Detail& dk = m_dk;
    scan.step = m_k->toFull;
    scan.rowReach = rowReach, scan.colReach = colReach;
    // For example, a row reach of 3 and a column reach of 5 give 7 * 11 = 77 shifts.
    const std::size_t shifts = static_cast<std::size_t>(2 * rowReach + 1) * (2 * colReach + 1);
    scan.correlation.assign(shifts, 0.0f);
    scan.samples.assign(shifts, 0);
    const int kBottom = dk.top + dk.rows - 1, kRight = dk.left + dk.cols - 1;
    for (int dr = -rowReach; dr <= rowReach; ++dr)
        for (int dc = -colReach; dc <= colReach; ++dc) {
            // The shifts step by apart around the centre; with apart 2 and a reach of 3 the row
            // shifts run from centreRow - 6 to centreRow + 6.
            const int shiftRow = centreRow + apart * dr, shiftCol = centreCol + apart * dc;
            double kl = 0, kk = 0, ll = 0;
            int n = 0;
            // The sampled rows of k that this shift brings onto the canvas.
            const int lastRow = std::min(kBottom, w.top + w.rows - 1 - shiftRow);
            // Starts at the first sampled k row whose shifted row reaches the canvas top, and
            // never above k's window; lastRow keeps the shifted row on the canvas.
            for (int i = FirstSampled(w.top - shiftRow, dk.top, stride.row); i <= lastRow; i += stride.row) {
                const int canvasRow = i + shiftRow - w.top;
                if (w.first[canvasRow] > w.last[canvasRow])
                    continue;
                // Sampled columns j of k whose shifted point lies on this canvas row's span.
                const int begin = FirstSampled(w.first[canvasRow] + w.left - shiftCol, dk.left, stride.col);
                // The span's columns are mapped back by the shift; any unsampled canvas pixel
                // inside the span is 0 and adds nothing to kl or ll, but still counts in n.
                const int end = std::min(kRight, w.last[canvasRow] + w.left - shiftCol);
                if (begin > end)
                    continue;
                const float* a = dk.Row(i);
                // b is indexed by k's column j, offset so that b[j] is the canvas pixel at j +
                // shiftCol.
                const float* b = w.values.data() + static_cast<std::ptrdiff_t>(canvasRow) * w.cols - w.left + shiftCol;
                // Row sums in single precision, the rows summed in double.
                float rowKl = 0, rowKk = 0, rowLl = 0;
                for (int j = begin; j <= end; j += stride.col) {
                    rowKl += a[j] * b[j];
                    rowKk += a[j] * a[j];
                    rowLl += b[j] * b[j];
                }
                kl += rowKl, kk += rowKk, ll += rowLl;
                n += (end - begin) / stride.col + 1;
            }
            const int at = scan.Index(dr, dc);
            scan.samples[at] = n;
            // A shift with no samples, or with zero energy on either side, keeps correlation 0.
            if (kk > 0 && ll > 0)
                scan.correlation[at] = static_cast<float>(kl / std::sqrt(kk * ll));
            // detail is the root mean square of k's sampled detail at the centre shift alone.
            if (dr == 0 && dc == 0 && n > 0)
                scan.detail = static_cast<float>(std::sqrt(kk / n));
        }
    return scan;
}

// Correlates at a fractional shift. l is sampled bilinearly through AtL from the held detail
// rather than the canvas, so the shift need not fall on k's grid.
float ShiftSurface::CorrelationAt(float dRow, float dCol, Stride stride, int& samples) const
{
    const Detail& dk = m_dk;
    // The box is grown by the shift rounded up plus one, so that a dRow of -2.3 reaches 4 rows
    // each way.
    const int rowReach = static_cast<int>(std::ceil(std::fabs(dRow))) + 1;
    const int colReach = static_cast<int>(std::ceil(std::fabs(dCol))) + 1;
    const int bottom = std::min(dk.top + dk.rows - 1, m_box.bottom + rowReach);
    const int right = std::min(dk.left + dk.cols - 1, m_box.right + colReach);
    double kl = 0, kk = 0, ll = 0;
    samples = 0;
    for (int i = FirstSampled(m_box.top - rowReach, dk.top, stride.row); i <= bottom; i += stride.row) {
        const float* a = dk.Row(i);
        float rowKl = 0, rowKk = 0, rowLl = 0;
        for (int j = FirstSampled(m_box.left - colReach, dk.left, stride.col); j <= right; j += stride.col) {
            float b;
            // Points whose shifted position cannot be sampled from l are left out of both the sums
            // and the sample count.
            if (!AtL(static_cast<float>(i) + dRow, static_cast<float>(j) + dCol, b))
                continue;
            rowKl += a[j] * b, rowKk += a[j] * a[j], rowLl += b * b;
            ++samples;
        }
        kl += rowKl, kk += rowKk, ll += rowLl;
    }
    return kk > 0 && ll > 0 ? static_cast<float>(kl / std::sqrt(kk * ll)) : 0.0f;
}

// Each reach is that side's length, halved when that side is more than twice the other, and then
// held to 1..kMostReach.
void ReachOf(const Overlap& box, int& rowReach, int& colReach)
{
    const int height = box.bottom - box.top + 1, width = box.right - box.left + 1;
    // For example, a box 300 high and 100 wide gives a row reach of 150 and a column reach of 100;
    // a height of 1000 gives 500, held to 256.
    rowReach = std::clamp(height > 2 * width ? height / 2 : height, 1, kMostReach);
    colReach = std::clamp(width > 2 * height ? width / 2 : width, 1, kMostReach);
}

// Picks the spacing, builds the surface, prepares margins as wide as the reaches and scans every
// shift; an empty ShiftScan comes back when there is no overlap.
ShiftScan ScanShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget)
{
    const float spacing = ShiftSurface::SpacingFor(model, from, to, budget);
    if (spacing == 0.0f)
        return ShiftScan();
    ShiftSurface surface(model, from, to, spacing);
    if (surface.Empty())
        return ShiftScan();
    int rowReach, colReach;
    ReachOf(surface.Box(), rowReach, colReach);
    surface.Prepare(rowReach, colReach);
    return surface.Scan(rowReach, colReach, Stride());
}
