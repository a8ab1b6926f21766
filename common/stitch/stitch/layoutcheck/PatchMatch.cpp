#include "PatchMatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kRefineSteps = 5;
constexpr float kSettled = 0.01f;  // level pixels the last refinement may move
// The most a patch's shift may be spread across its firmest direction (one standard
// error, level pixels) for it to count.
constexpr float kMostSpread = 0.25f;
// The smoothing ties neighbouring values of the residual together: this many of its
// samples vary as one (about one over the sum of the smoothing's squared weights,
// measured on scans of known placement).
constexpr float kTiedSamples = 12.0f;

// Solves the 3 x 3 system m x = v by Cramer's rule; false when singular.
bool SolveThree(const double m[3][3], const double v[3], double x[3])
{
    auto det3 = [](const double c[3][3]) {
        return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
               c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    };
    const double det = det3(m);
    if (!(std::fabs(det) > 0.0))
        return false;
    for (int k = 0; k < 3; ++k) {
        double c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c[i][j] = j == k ? v[i] : m[i][j];
        x[k] = det3(c) / det;
    }
    return true;
}

}  // namespace

PatchMatcher::PatchMatcher(int side, int search)
    : m_side(side), m_search(search), m_width(side + 2 * search), m_patch(static_cast<std::size_t>(side) * side),
      m_window(static_cast<std::size_t>(m_width) * m_width),
      m_sums(static_cast<std::size_t>(m_width + 1) * (m_width + 1)),
      m_squares(static_cast<std::size_t>(m_width + 1) * (m_width + 1))
{
}

namespace {

// Both scans are read smoothed by [1 4 6 4 1] / 16 both ways. B, resampled onto A's
// grid, would otherwise have its grain smoothed the more the nearer a position falls
// between its pixels, and would agree best with A where its positions fall between
// pixels; smoothed first, its grain varies little with where a position falls.
constexpr float kSmooth[5] = {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16};

// One row of the smoothing, out[v] from in[v], in[v + step], ... in[v + 4 step], the
// taps added in their order. Four columns at once where the processor's lanes allow:
// each lane does what the plain loop does, to the bit.
void SmoothAlong(const float* in, std::ptrdiff_t step, float* out, int count)
{
    int v = 0;
#if defined(__SSE2__)
    for (; v + 4 <= count; v += 4) {
        __m128 sum = _mm_mul_ps(_mm_set1_ps(kSmooth[0]), _mm_loadu_ps(in + v));
        for (int t = 1; t < 5; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(kSmooth[t]), _mm_loadu_ps(in + v + t * step)));
        _mm_storeu_ps(out + v, sum);
    }
#endif
    for (; v < count; ++v)
        out[v] = kSmooth[0] * in[v] + kSmooth[1] * in[v + step] + kSmooth[2] * in[v + 2 * step] +
                 kSmooth[3] * in[v + 3 * step] + kSmooth[4] * in[v + 4 * step];
}

// The smoothed values of the scan's pixels in rows top.. and columns left.. (rows x
// cols of them), the smoothing done one way and then the other; false unless the
// pixels it reads (2 beyond each side) lie inside the scan. `across` takes the first
// pass, `gray` a row of the pixels as floats.
bool SmoothRegion(const GrayScan& scan, int top, int left, int rows, int cols, std::vector<float>& out,
                  std::vector<float>& across, std::vector<float>& gray)
{
    if (top < 2 || left < 2 || top + rows + 2 > scan.rows || left + cols + 2 > scan.cols)
        return false;
    across.resize(static_cast<std::size_t>(rows + 4) * cols);
    gray.resize(static_cast<std::size_t>(cols) + 4);
    for (int u = 0; u < rows + 4; ++u) {
        const unsigned char* p = scan.pixels.data() + static_cast<std::size_t>(top - 2 + u) * scan.cols + left - 2;
        for (int v = 0; v < cols + 4; ++v)
            gray[v] = p[v];
        SmoothAlong(gray.data(), 1, across.data() + static_cast<std::size_t>(u) * cols, cols);
    }
    out.resize(static_cast<std::size_t>(rows) * cols);
    for (int u = 0; u < rows; ++u)
        SmoothAlong(across.data() + static_cast<std::size_t>(u) * cols, cols,
                    out.data() + static_cast<std::size_t>(u) * cols, cols);
    return true;
}

}  // namespace

bool PatchMatcher::Read(const GrayScan& a, int top, int left, const GrayScan& b, const ScanPlacement& aOntoB)
{
    if (!SmoothRegion(a, top, left, m_side, m_side, m_patch, m_across, m_gray))
        return false;
    double sum = 0.0;
    for (float value : m_patch)
        sum += value;
    const float mean = static_cast<float>(sum / (m_side * m_side));
    m_mean = mean;
    float squares = 0.0f;
    for (float& value : m_patch) {
        value -= mean;
        squares += value * value;
    }
    m_norm = std::sqrt(squares);
    m_spread = std::sqrt(squares / static_cast<float>(m_side * m_side));

    // B's level position of A's level pixel (top - search + u, left - search + v): affine
    // in u and v. B is smoothed over the box those positions lie in, then read bilinear.
    float r0, c0, r1, c1, r2, c2;
    const float startRow = static_cast<float>(top - m_search), startCol = static_cast<float>(left - m_search);
    aOntoB.Map(a.Full(startRow), a.Full(startCol), r0, c0);
    aOntoB.Map(a.Full(startRow + 1.0f), a.Full(startCol), r1, c1);
    aOntoB.Map(a.Full(startRow), a.Full(startCol + 1.0f), r2, c2);
    const float baseRow = b.Local(r0), baseCol = b.Local(c0);
    const float rowPerU = b.Local(r1) - baseRow, colPerU = b.Local(c1) - baseCol;
    const float rowPerV = b.Local(r2) - baseRow, colPerV = b.Local(c2) - baseCol;
    const float last = static_cast<float>(m_width - 1);
    float lowRow = baseRow, highRow = baseRow, lowCol = baseCol, highCol = baseCol;
    for (float u : {0.0f, last})
        for (float v : {0.0f, last}) {
            const float br = baseRow + rowPerU * u + rowPerV * v, bc = baseCol + colPerU * u + colPerV * v;
            lowRow = std::min(lowRow, br), highRow = std::max(highRow, br);
            lowCol = std::min(lowCol, bc), highCol = std::max(highCol, bc);
        }
    if (!(lowRow >= 3.0f && lowCol >= 3.0f && highRow <= static_cast<float>(b.rows - 4) &&
          highCol <= static_cast<float>(b.cols - 4)))
        return false;
    const int boxTop = static_cast<int>(lowRow), boxLeft = static_cast<int>(lowCol);
    const int boxRows = static_cast<int>(highRow) + 2 - boxTop, boxCols = static_cast<int>(highCol) + 2 - boxLeft;
    if (!SmoothRegion(b, boxTop, boxLeft, boxRows, boxCols, m_box, m_across, m_gray))
        return false;
    for (int u = 0; u < m_width; ++u)
        for (int v = 0; v < m_width; ++v) {
            const float br = baseRow + rowPerU * static_cast<float>(u) + rowPerV * static_cast<float>(v) -
                             static_cast<float>(boxTop);
            const float bc = baseCol + colPerU * static_cast<float>(u) + colPerV * static_cast<float>(v) -
                             static_cast<float>(boxLeft);
            const int i = std::min(static_cast<int>(br), boxRows - 2), j = std::min(static_cast<int>(bc), boxCols - 2);
            const float fr = br - static_cast<float>(i), fc = bc - static_cast<float>(j);
            const float* p = m_box.data() + static_cast<std::size_t>(i) * boxCols + j;
            const float upper = p[0] + fc * (p[1] - p[0]);
            const float lower = p[boxCols] + fc * (p[boxCols + 1] - p[boxCols]);
            m_window[u * m_width + v] = upper + fr * (lower - upper);
        }
    const int w1 = m_width + 1;
    for (int v = 0; v <= m_width; ++v)
        m_sums[v] = m_squares[v] = 0.0;
    for (int u = 0; u < m_width; ++u) {
        double rowSum = 0.0, rowSquares = 0.0;
        m_sums[(u + 1) * w1] = m_squares[(u + 1) * w1] = 0.0;
        for (int v = 0; v < m_width; ++v) {
            const double value = m_window[u * m_width + v];
            rowSum += value, rowSquares += value * value;
            m_sums[(u + 1) * w1 + v + 1] = m_sums[u * w1 + v + 1] + rowSum;
            m_squares[(u + 1) * w1 + v + 1] = m_squares[u * w1 + v + 1] + rowSquares;
        }
    }
    return true;
}

void PatchMatcher::CorrelationsAt(int dRow, int dCol, int count, float* correlations) const
{
    const int top = dRow + m_search, left = dCol + m_search;
    // The products of the patch with the window at each shift, each summed in the same
    // order; four shifts along a row side by side in a processor's lanes where the
    // window reaches.
    float products[4] = {0.0f, 0.0f, 0.0f, 0.0f};
#if defined(__SSE2__)
    if (count > 1 && left + 3 + m_side <= m_width) {
        __m128 sums = _mm_setzero_ps();
        for (int u = 0; u < m_side; ++u) {
            const float* patch = m_patch.data() + u * m_side;
            const float* window = m_window.data() + (top + u) * m_width + left;
            for (int v = 0; v < m_side; ++v)
                sums = _mm_add_ps(sums, _mm_mul_ps(_mm_set1_ps(patch[v]), _mm_loadu_ps(window + v)));
        }
        _mm_storeu_ps(products, sums);
    } else
#endif
    {
        for (int k = 0; k < count; ++k)
            for (int u = 0; u < m_side; ++u) {
                const float* patch = m_patch.data() + u * m_side;
                const float* window = m_window.data() + (top + u) * m_width + left + k;
                for (int v = 0; v < m_side; ++v)
                    products[k] += patch[v] * window[v];
            }
    }
    const int w1 = m_width + 1;
    const double n = static_cast<double>(m_side) * m_side;
    for (int k = 0; k < count; ++k) {
        auto box = [&](const std::vector<double>& table) {
            return table[(top + m_side) * w1 + left + k + m_side] - table[top * w1 + left + k + m_side] -
                   table[(top + m_side) * w1 + left + k] + table[top * w1 + left + k];
        };
        const double sum = box(m_sums);
        const double spread = box(m_squares) - sum * sum / n;
        correlations[k] = !(spread > 0.0) || !(m_norm > 0.0f)
                              ? 0.0f
                              : products[k] / (m_norm * static_cast<float>(std::sqrt(spread)));
    }
}

float PatchMatcher::Window(float row, float col) const
{
    const float r = row + static_cast<float>(m_search), c = col + static_cast<float>(m_search);
    const int i = std::min(static_cast<int>(r), m_width - 2), j = std::min(static_cast<int>(c), m_width - 2);
    const float fr = r - static_cast<float>(i), fc = c - static_cast<float>(j);
    const float* p = m_window.data() + i * m_width + j;
    const float top = p[0] + fc * (p[1] - p[0]);
    const float bottom = p[m_width] + fc * (p[m_width + 1] - p[m_width]);
    return top + fr * (bottom - top);
}

float PatchMatcher::GainAt(int dRow, int dCol) const
{
    float w = 0.0f, ww = 0.0f, tw = 0.0f;
    const int top = dRow + m_search, left = dCol + m_search;
    for (int u = 0; u < m_side; ++u)
        for (int v = 0; v < m_side; ++v) {
            const float value = m_window[(top + u) * m_width + left + v];
            w += value, ww += value * value, tw += m_patch[u * m_side + v] * value;
        }
    const float n = static_cast<float>(m_side * m_side);
    const float spread = ww - w * w / n;
    return spread > 0.0f ? tw / spread : 0.0f;  // the patch is about its mean
}

PatchFound PatchMatcher::Seek(int reach, int centreRow, int centreCol) const
{
    PatchFound found;
    int bestRow = centreRow, bestCol = centreCol;
    float best = -2.0f;
    ForCorrelations(reach, centreRow, centreCol, [&](int dr, int dc, float c) {
        if (c > best)
            best = c, bestRow = dr, bestCol = dc;
    });
    found.agreement = best;
    found.dRow = static_cast<float>(bestRow), found.dCol = static_cast<float>(bestCol);
    // A peak on the search's rim may be the slope of one beyond it; refining needs a
    // pixel of room.
    const bool rim = std::abs(bestRow - centreRow) == reach || std::abs(bestCol - centreCol) == reach;
    found.found = !rim && std::abs(bestRow) <= m_search - 2 && std::abs(bestCol) <= m_search - 2;
    if (found.found)
        found.gain = GainAt(bestRow, bestCol);
    return found;
}

bool PatchMatcher::Refine(PatchFound& found, float gain) const
{
    // The gain is the overlap's, not the patch's own: fitted to the patch alone it comes
    // out low where B's grain weighs in, and the patch then agrees best where it takes
    // in more of an edge.
    const float startRow = found.dRow, startCol = found.dCol;
    const float limit = static_cast<float>(m_search) - 1.0f;
    float dRow = startRow, dCol = startCol, offset = 0.0f;
    {
        float w = 0.0f;
        for (int u = 0; u < m_side; ++u)
            for (int v = 0; v < m_side; ++v)
                w += Window(static_cast<float>(u) + dRow, static_cast<float>(v) + dCol);
        offset = -gain * w / static_cast<float>(m_side * m_side);
    }
    double squares = 0.0;
    double m[3][3] = {};
    for (int step = 0; step < kRefineSteps; ++step) {
        double rhs[3] = {};
        for (auto& row : m)
            for (double& x : row)
                x = 0.0;
        squares = 0.0;
        for (int u = 0; u < m_side; ++u)
            for (int v = 0; v < m_side; ++v) {
                const float r = static_cast<float>(u) + dRow, c = static_cast<float>(v) + dCol;
                const float value = Window(r, c);
                const float gr = 0.5f * (Window(r + 1.0f, c) - Window(r - 1.0f, c));
                const float gc = 0.5f * (Window(r, c + 1.0f) - Window(r, c - 1.0f));
                const float e = m_patch[u * m_side + v] - (gain * value + offset);
                const float J[3] = {gain * gr, gain * gc, 1.0f};
                for (int p = 0; p < 3; ++p) {
                    rhs[p] += J[p] * e;
                    for (int q = 0; q < 3; ++q)
                        m[p][q] += J[p] * J[q];
                }
                squares += static_cast<double>(e) * e;
            }
        double step3[3];
        if (!SolveThree(m, rhs, step3))
            return false;
        dRow += static_cast<float>(step3[0]), dCol += static_cast<float>(step3[1]);
        offset += static_cast<float>(step3[2]);
        if (!(std::fabs(dRow - startRow) <= 1.0f && std::fabs(dCol - startCol) <= 1.0f &&
              std::fabs(dRow) <= limit && std::fabs(dCol) <= limit))
            return false;
        if (std::fabs(step3[0]) + std::fabs(step3[1]) < kSettled)
            break;
    }
    // The shift's covariance: the residual's spread over how firmly the gradients hold
    // each term, with the offset's share taken out.
    const double n = static_cast<double>(m_side) * m_side;
    const double variance = squares / (n - 3.0) * kTiedSamples;
    const double rr = m[0][0] - m[0][2] * m[2][0] / m[2][2];
    const double rc = m[0][1] - m[0][2] * m[2][1] / m[2][2];
    const double cc = m[1][1] - m[1][2] * m[2][1] / m[2][2];
    const double det = rr * cc - rc * rc;
    if (!(det > 0.0) || !(rr > 0.0))
        return false;
    found.rowRow = static_cast<float>(variance * cc / det);
    found.rowCol = static_cast<float>(-variance * rc / det);
    found.colCol = static_cast<float>(variance * rr / det);
    found.dRow = dRow, found.dCol = dCol;
    // Looser than this across its firmest direction, the agreement's peak is a broad
    // hill whose top the grain moves about, and the spread no longer says how far; along
    // a straight edge it is loose by nature, and the spread says so.
    const float half = 0.5f * (found.rowRow + found.colCol);
    const float smallest = half - std::sqrt(0.25f * (found.rowRow - found.colCol) * (found.rowRow - found.colCol) +
                                            found.rowCol * found.rowCol);
    return std::isfinite(smallest) && smallest <= kMostSpread * kMostSpread;
}

float PatchMatcher::BestAgreement(int reach, int centreRow, int centreCol) const
{
    float best = -1.0f;
    ForCorrelations(reach, centreRow, centreCol, [&](int, int, float c) { best = std::max(best, c); });
    return best;
}

float PatchMatcher::BestAgreement(int reach, int centreRow, int centreCol, int& bestRow, int& bestCol) const
{
    float best = -1.0f;
    bestRow = centreRow, bestCol = centreCol;
    ForCorrelations(reach, centreRow, centreCol, [&](int dr, int dc, float c) {
        if (c > best)
            best = c, bestRow = dr, bestCol = dc;
    });
    return best;
}

float PatchMatcher::OtherMean(int dRow, int dCol) const
{
    const int top = dRow + m_search, left = dCol + m_search;
    const int w1 = m_width + 1;
    const double sum = m_sums[(top + m_side) * w1 + left + m_side] - m_sums[top * w1 + left + m_side] -
                       m_sums[(top + m_side) * w1 + left] + m_sums[top * w1 + left];
    return static_cast<float>(sum / (static_cast<double>(m_side) * m_side));
}
