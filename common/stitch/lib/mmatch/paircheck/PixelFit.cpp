#include "PixelFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "DetailWindow.h"
#include "Linalg.h"
#include "PixelFitOverlap.h"

namespace {

constexpr int kIterations = 30;
constexpr int kSearch = 12;  // pixels tried either way, a level coarser than the pyramid's last, before the steps
constexpr int kShiftSide = 2 * kSearch + 1;
constexpr float kSettled = 0.02f;  // level pixels the move must fall below
constexpr float kNearlySettled = 0.25f;  // or, on the last step, this
constexpr int kFewestSamples = 500;
constexpr int kParams = 5;  // row and column shift, the two similarity terms, gain
constexpr float kMostScaleChange = 0.03f;
// How many samples of the finest level's detail vary together, at most, for the
// spread of a fit: its smoothing ties each to its neighbours.
constexpr float kCorrelatedSamples = 4.0f;
// The agreement of gray values below which a coarse level gives a fit on the shading up.
constexpr float kLeastCoarseShading = 0.9f;

// The windows of k and l take in what a fit under s reads, with its positions in l
// moved up to `reach` pixels either way; rows gets the pixels of k to visit.
void Reach(OverlapRows& rows, const CentredSimilarity& s, DetailWindow& k, DetailWindow& l, float reach)
{
    rows.Find(s, k.Level(), l.Level(), reach);
    if (rows.Empty())
        return;
    k.Cover(rows.kTop, rows.kBottom, rows.kLeft, rows.kRight);
    l.Cover(rows.lTop, rows.lBottom, rows.lLeft, rows.lRight);
}

// A pixel's sums against l's values at a row of shifts whose columns lie side by
// side from `column` on (fractions past each), taken from the rows top and bottom at
// fraction `rowFraction`: as many shifts as whole registers take, from the first on,
// each lane working as DetailWindow::ValueAt and the plain sums do. Returns how many.
using ShiftRowSums = int (*)(const float* top, const float* bottom, int column, const float* fractions,
                             float rowFraction, float own, float* kl, float* ll, float* kk);

#if !defined(__SSE2__)
int AddShiftRowPlain(const float*, const float*, int, const float*, float, float, float*, float*, float*) { return 0; }
#else
int AddShiftRowSse2(const float* top, const float* bottom, int column, const float* fractions, float rowFraction,
                    float own, float* kl, float* ll, float* kk)
{
    const __m128 fr = _mm_set1_ps(rowFraction);
    const __m128 owns = _mm_set1_ps(own), ownSquares = _mm_set1_ps(own * own);
    int d = 0;
    for (; d + 4 <= kShiftSide; d += 4) {
        const int c = column + d;
        const __m128 fc = _mm_loadu_ps(fractions + d);
        const __m128 v00 = _mm_loadu_ps(top + c), v01 = _mm_loadu_ps(top + c + 1);
        const __m128 v10 = _mm_loadu_ps(bottom + c), v11 = _mm_loadu_ps(bottom + c + 1);
        const __m128 upper = _mm_add_ps(v00, _mm_mul_ps(fc, _mm_sub_ps(v01, v00)));
        const __m128 lower = _mm_add_ps(v10, _mm_mul_ps(fc, _mm_sub_ps(v11, v10)));
        const __m128 v = _mm_add_ps(upper, _mm_mul_ps(fr, _mm_sub_ps(lower, upper)));
        _mm_storeu_ps(kl + d, _mm_add_ps(_mm_loadu_ps(kl + d), _mm_mul_ps(owns, v)));
        _mm_storeu_ps(ll + d, _mm_add_ps(_mm_loadu_ps(ll + d), _mm_mul_ps(v, v)));
        _mm_storeu_ps(kk + d, _mm_add_ps(_mm_loadu_ps(kk + d), ownSquares));
    }
    return d;
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MORVEL_SHIFT_ROW_AVX2 1
// The same eight lanes at a time, on processors that have the wider registers.
__attribute__((target("avx2"))) int AddShiftRowAvx2(const float* top, const float* bottom, int column,
                                                    const float* fractions, float rowFraction, float own, float* kl,
                                                    float* ll, float* kk)
{
    const __m256 fr = _mm256_set1_ps(rowFraction);
    const __m256 owns = _mm256_set1_ps(own), ownSquares = _mm256_set1_ps(own * own);
    int d = 0;
    for (; d + 8 <= kShiftSide; d += 8) {
        const int c = column + d;
        const __m256 fc = _mm256_loadu_ps(fractions + d);
        const __m256 v00 = _mm256_loadu_ps(top + c), v01 = _mm256_loadu_ps(top + c + 1);
        const __m256 v10 = _mm256_loadu_ps(bottom + c), v11 = _mm256_loadu_ps(bottom + c + 1);
        const __m256 upper = _mm256_add_ps(v00, _mm256_mul_ps(fc, _mm256_sub_ps(v01, v00)));
        const __m256 lower = _mm256_add_ps(v10, _mm256_mul_ps(fc, _mm256_sub_ps(v11, v10)));
        const __m256 v = _mm256_add_ps(upper, _mm256_mul_ps(fr, _mm256_sub_ps(lower, upper)));
        _mm256_storeu_ps(kl + d, _mm256_add_ps(_mm256_loadu_ps(kl + d), _mm256_mul_ps(owns, v)));
        _mm256_storeu_ps(ll + d, _mm256_add_ps(_mm256_loadu_ps(ll + d), _mm256_mul_ps(v, v)));
        _mm256_storeu_ps(kk + d, _mm256_add_ps(_mm256_loadu_ps(kk + d), ownSquares));
    }
    return d;
}
#endif

ShiftRowSums ChooseShiftRowSums()
{
#ifdef MORVEL_SHIFT_ROW_AVX2
    if (__builtin_cpu_supports("avx2"))
        return AddShiftRowAvx2;
#endif
#if defined(__SSE2__)
    return AddShiftRowSse2;
#else
    return AddShiftRowPlain;
#endif
}

// The widest the processor has, chosen once.
int AddShiftRow(const float* top, const float* bottom, int column, const float* fractions, float rowFraction,
                float own, float* kl, float* ll, float* kk)
{
    static const ShiftRowSums sums = ChooseShiftRowSums();
    return sums(top, bottom, column, fractions, rowFraction, own, kl, ll, kk);
}

// The whole-pixel shift of the model (in the coarsest level's pixels, either way up
// to kSearch) under which the two levels' detail correlates best: a sampled model can
// lie further off than the steps' reach.
void SearchShift(CentredSimilarity& s, DetailWindow& k, DetailWindow& l, OverlapRows& rows)
{
    const GrayScan& kScan = k.Level();
    const GrayScan& lScan = l.Level();
    const int side = kShiftSide;
    std::vector<float> kl(side * side, 0.0f), ll(side * side, 0.0f), kk(side * side, 0.0f);
    Reach(rows, s, k, l, static_cast<float>(kSearch));
    DetailWindow::Step rowSteps[side], columnSteps[side];
    float columnFractions[side];
    for (int i = 3; i + 3 < k.Rows(); ++i) {
        int first, last;
        if (!rows.Columns(i, first, last))
            continue;
        const float r = kScan.Full(static_cast<float>(i));
        for (int j = first; j <= last; ++j) {
            const float c = kScan.Full(static_cast<float>(j));
            const float own = k.Value(i, j);
            const float ownSquare = own * own;
            float r2, c2;
            s.Map(r, c, r2, c2);
            const float lr = lScan.Local(r2), lc = lScan.Local(c2);
            bool sideBySide = true;
            for (int d = -kSearch; d <= kSearch; ++d) {
                rowSteps[d + kSearch] = l.RowStep(lr + static_cast<float>(d));
                const DetailWindow::Step& column = columnSteps[d + kSearch] = l.ColumnStep(lc + static_cast<float>(d));
                columnFractions[d + kSearch] = column.fraction;
                sideBySide = sideBySide && column.inside && column.pixel == columnSteps[0].pixel + d + kSearch;
            }
            for (int dr = 0; dr < side; ++dr) {
                if (!rowSteps[dr].inside)
                    continue;
                float* klRow = kl.data() + dr * side;
                float* llRow = ll.data() + dr * side;
                float* kkRow = kk.data() + dr * side;
                int dc = 0;
                if (sideBySide)
                    dc = AddShiftRow(l.Row(rowSteps[dr].pixel), l.Row(rowSteps[dr].pixel + 1), columnSteps[0].pixel,
                                     columnFractions, rowSteps[dr].fraction, own, klRow, llRow, kkRow);
                for (; dc < side; ++dc) {
                    if (!columnSteps[dc].inside)
                        continue;
                    const float v = l.ValueAt(rowSteps[dr], columnSteps[dc]);
                    klRow[dc] += own * v, llRow[dc] += v * v, kkRow[dc] += ownSquare;
                }
            }
        }
    }
    int best = -1;
    float bestScore = 0.0f;
    for (int at = 0; at < side * side; ++at) {
        if (!(kk[at] > 0.0f && ll[at] > 0.0f))
            continue;
        const float score = kl[at] / std::sqrt(kk[at] * ll[at]);
        if (score > bestScore) {
            bestScore = score;
            best = at;
        }
    }
    if (best < 0)
        return;
    s.shiftRow += static_cast<float>(best / side - kSearch) * lScan.toFull;
    s.shiftCol += static_cast<float>(best % side - kSearch) * lScan.toFull;
}

// Of one row: each sample's terms J (p >= q) J[p] J[q] and -J[p] e, summed in the
// order the samples come.
class RowSums {
public:
    RowSums() { Clear(); }
    void Clear();
    void Add(const float J[kParams], float e);
#if defined(__SSE2__)
    // The same with J[0..3] in a register.
    [[gnu::always_inline]] inline void Add(__m128 low, float j4, float e);
#endif
    // Adds the row's sums onto the totals.
    void AddTo(float total[kParams][kParams], float totalRhs[kParams]) const;

private:
#if defined(__SSE2__)
    // Each lane one sum: the fifteen products J[p] J[q] in the order (0,0), (1,0), (1,1),
    // (2,0)..., then J[4] (-e), then J[0..3] (-e). Adding -J e is subtracting J e.
    __m128 m_sums[5];
#else
    float m_normal[kParams][kParams], m_rhs[kParams];
#endif
};

#if defined(__SSE2__)
void RowSums::Clear()
{
    for (__m128& sum : m_sums)
        sum = _mm_setzero_ps();
}

void RowSums::Add(const float J[kParams], float e) { Add(_mm_loadu_ps(J), J[4], e); }

inline void RowSums::Add(__m128 low, float j4Value, float e)
{
    const __m128 j4 = _mm_set1_ps(j4Value);
    const __m128 minusE = _mm_set1_ps(-e);
    // (0,0) (1,0) (1,1) (2,0)
    m_sums[0] = _mm_add_ps(m_sums[0], _mm_mul_ps(_mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 1, 1, 0)),
                                                 _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 1, 0, 0))));
    // (2,1) (2,2) (3,0) (3,1)
    m_sums[1] = _mm_add_ps(m_sums[1], _mm_mul_ps(_mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 2, 2)),
                                                 _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 2, 1))));
    // (3,2) (3,3) (4,0) (4,1)
    m_sums[2] = _mm_add_ps(m_sums[2], _mm_mul_ps(_mm_shuffle_ps(low, j4, _MM_SHUFFLE(0, 0, 3, 3)),
                                                 _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2))));
    // (4,2) (4,3) (4,4) and J[4] (-e)
    const __m128 tail = _mm_shuffle_ps(low, _mm_unpacklo_ps(j4, minusE), _MM_SHUFFLE(1, 0, 3, 2));
    m_sums[3] = _mm_add_ps(m_sums[3], _mm_mul_ps(j4, tail));
    m_sums[4] = _mm_add_ps(m_sums[4], _mm_mul_ps(low, minusE));
}

void RowSums::AddTo(float total[kParams][kParams], float totalRhs[kParams]) const
{
    float sums[20];
    for (int v = 0; v < 5; ++v)
        _mm_storeu_ps(sums + 4 * v, m_sums[v]);
    int at = 0;
    for (int p = 0; p < kParams; ++p)
        for (int q = 0; q <= p; ++q)
            total[p][q] += sums[at++];
    totalRhs[4] += sums[15];
    for (int p = 0; p < 4; ++p)
        totalRhs[p] += sums[16 + p];
}
#else
void RowSums::Clear()
{
    for (int p = 0; p < kParams; ++p) {
        m_rhs[p] = 0.0f;
        for (int q = 0; q < kParams; ++q)
            m_normal[p][q] = 0.0f;
    }
}

void RowSums::Add(const float J[kParams], float e)
{
    for (int p = 0; p < kParams; ++p) {
        m_rhs[p] -= J[p] * e;
        for (int q = 0; q <= p; ++q)
            m_normal[p][q] += J[p] * J[q];
    }
}

void RowSums::AddTo(float total[kParams][kParams], float totalRhs[kParams]) const
{
    for (int p = 0; p < kParams; ++p) {
        totalRhs[p] += m_rhs[p];
        for (int q = 0; q <= p; ++q)
            total[p][q] += m_normal[p][q];
    }
}
#endif

// Of the samples of one step, about the means it was taken with: how the two signals
// vary and vary together, and their own means.
struct SignalSums {
    double own = 0.0, other = 0.0, ownSquares = 0.0, otherSquares = 0.0, products = 0.0;
    int samples = 0;

    float OwnMean() const { return samples > 0 ? static_cast<float>(own / samples) : 0.0f; }
    float OtherMean() const { return samples > 0 ? static_cast<float>(other / samples) : 0.0f; }
    float Correlation() const
    {
        const double spread = std::sqrt(ownSquares * otherSquares);
        return spread > 0.0 ? static_cast<float>(products / spread) : 0.0f;
    }
};

// A fit's residual summed over square blocks of k's level, of sides from small patches
// to half an overlap.
class ResidualBlocks {
public:
    ResidualBlocks(int rows, int cols)
    {
        for (int n = 0; n < kCount; ++n) {
            m_across[n] = (cols + kSides[n] - 1) / kSides[n];
            const std::size_t blocks = static_cast<std::size_t>((rows + kSides[n] - 1) / kSides[n]) * m_across[n];
            m_sums[n].assign(blocks, 0.0);
            m_counts[n].assign(blocks, 0);
        }
    }
    void Add(int i, int j, float e)
    {
        for (int n = 0; n < kCount; ++n) {
            const std::size_t block = static_cast<std::size_t>(i / kSides[n]) * m_across[n] + j / kSides[n];
            m_sums[n][block] += e, ++m_counts[n][block];
        }
        m_squares += static_cast<double>(e) * e, ++m_samples;
    }
    // The most any side's blocks say, and never fewer than grain ties together: a block's
    // mean squared times its samples, over one sample's square, on average over the
    // blocks at least half full (of a side that has enough of them).
    float TiedSamples() const
    {
        constexpr int kFewestBlocks = 8;
        float tied = kCorrelatedSamples;
        if (!(m_squares > 0.0))
            return tied;
        const double sampleSpread = m_squares / static_cast<double>(m_samples);
        for (int n = 0; n < kCount; ++n) {
            double blockSpread = 0.0;
            int blocks = 0;
            for (std::size_t b = 0; b < m_sums[n].size(); ++b)
                if (m_counts[n][b] >= kSides[n] * kSides[n] / 2)
                    blockSpread += m_sums[n][b] * m_sums[n][b] / m_counts[n][b], ++blocks;
            if (blocks >= kFewestBlocks)
                tied = std::max(tied, static_cast<float>(blockSpread / blocks / sampleSpread));
        }
        return tied;
    }

private:
    static constexpr int kSides[] = {16, 32, 64};
    static constexpr int kCount = sizeof kSides / sizeof kSides[0];
    int m_across[kCount] = {};
    std::vector<double> m_sums[kCount];
    std::vector<int> m_counts[kCount];
    double m_squares = 0.0;
    long m_samples = 0;
};

// Where the pixels first..last of one row of k (at full-size row r) land in l's level,
// and each one's column about the centre over `size`: as the fit's own steps work them
// out one pixel at a time, four at once where the processor has lanes for them, each
// lane doing what the plain code does. The divisions, off the steps' path, cost little.
class RowPlaces {
public:
    void Place(const CentredSimilarity& s, const GrayScan& kScan, const GrayScan& lScan, float r, float size,
               int first, int last)
    {
        const int count = last - first + 1;
        m_row.resize(count), m_col.resize(count), m_across.resize(count);
        const float dr = r - s.r0;
        int x = 0;
#if defined(__SSE2__)
        const __m128 toFull = _mm_set1_ps(kScan.toFull), offset = _mm_set1_ps(kScan.offset);
        const __m128 c0 = _mm_set1_ps(s.c0), a = _mm_set1_ps(s.a), b = _mm_set1_ps(s.b);
        const __m128 aRow = _mm_set1_ps(s.a * dr), minusBRow = _mm_set1_ps(-s.b * dr);
        const __m128 shiftRow = _mm_set1_ps(s.shiftRow), shiftCol = _mm_set1_ps(s.shiftCol);
        const __m128 lOffset = _mm_set1_ps(lScan.offset), lToFull = _mm_set1_ps(lScan.toFull);
        const __m128 sizes = _mm_set1_ps(size);
        for (; x + 4 <= count; x += 4) {
            const int j = first + x;
            const __m128 c = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(j, j + 1, j + 2, j + 3)), toFull),
                                        offset);
            const __m128 dc = _mm_sub_ps(c, c0);
            const __m128 r2 = _mm_add_ps(_mm_add_ps(aRow, _mm_mul_ps(b, dc)), shiftRow);
            const __m128 c2 = _mm_add_ps(_mm_add_ps(minusBRow, _mm_mul_ps(a, dc)), shiftCol);
            _mm_storeu_ps(m_row.data() + x, _mm_div_ps(_mm_sub_ps(r2, lOffset), lToFull));
            _mm_storeu_ps(m_col.data() + x, _mm_div_ps(_mm_sub_ps(c2, lOffset), lToFull));
            _mm_storeu_ps(m_across.data() + x, _mm_div_ps(dc, sizes));
        }
#endif
        for (; x < count; ++x) {
            const float c = kScan.Full(static_cast<float>(first + x));
            float r2, c2;
            s.Map(r, c, r2, c2);
            m_row[x] = lScan.Local(r2), m_col[x] = lScan.Local(c2);
            m_across[x] = (c - s.c0) / size;
        }
    }
    // Of the x-th pixel placed and those after it: its level position in l, and its
    // column term.
    const float* Rows(int x) const { return m_row.data() + x; }
    const float* Cols(int x) const { return m_col.data() + x; }
    const float* Across(int x) const { return m_across.data() + x; }

private:
    std::vector<float> m_row, m_col, m_across;
};

// One Gauss-Newton step's normal equations over the overlap, each signal taken about
// the mean given; the samples taken. blocks, when given, gets each sample's residual.
int NormalEquations(const CentredSimilarity& s, float gain, DetailWindow& k, DetailWindow& l, OverlapRows& rows,
                    float size, float ownMean, float otherMean, float total[kParams][kParams],
                    float totalRhs[kParams], double& squares, SignalSums& sums, ResidualBlocks* blocks = nullptr)
{
    const GrayScan& kScan = k.Level();
    const GrayScan& lScan = l.Level();
    const float gainStep = gain / lScan.toFull;
    int samples = 0;
    RowSums row;
    RowPlaces places;
    sums = SignalSums{};
    Reach(rows, s, k, l, 0.0f);
    for (int i = 3; i + 3 < k.Rows(); ++i) {
        // A row none of whose pixels fall in the overlap would add nothing.
        int first, last;
        if (!rows.Columns(i, first, last))
            continue;
        // Sums row by row keep single precision exact enough over a whole overlap.
        row.Clear();
        float rowSquares = 0.0f, rowOwn = 0.0f, rowOther = 0.0f, rowOwnSquares = 0.0f, rowOtherSquares = 0.0f,
              rowProducts = 0.0f;
        const float r = kScan.Full(static_cast<float>(i));
        const float dr = (r - s.r0) / size;
        places.Place(s, kScan, lScan, r, size, first, last);
        // Whether the pixel's place in l is sampled: inside, and (of gray values) cut off
        // in neither scan.
        const auto sampled = [&](int j) {
            const float lr = *places.Rows(j - first), lc = *places.Cols(j - first);
            return !k.CutOff(i, j) && !l.CutOff(static_cast<int>(lr + 0.5f), static_cast<int>(lc + 0.5f));
        };
        // Each sample's terms added in the order of the pixels: its normal equations'
        // (row.Add) and the rest.
        const auto tally = [&](int j, float own, float v, float e) {
            if (blocks != nullptr)
                blocks->Add(i, j, e);
            rowSquares += e * e;
            rowOwn += own, rowOther += v;
            rowOwnSquares += own * own, rowOtherSquares += v * v, rowProducts += own * v;
            ++samples;
        };
        int j = first;
#if defined(__SSE2__)
        // Four pixels' terms at once, each lane working as the plain loop below does.
        const __m128 ownMeans = _mm_set1_ps(ownMean), otherMeans = _mm_set1_ps(otherMean);
        const __m128 gains = _mm_set1_ps(gain), gainSteps = _mm_set1_ps(gainStep), drs = _mm_set1_ps(dr);
        for (; j + 4 <= last + 1; j += 4) {
            __m128 v, gr, gc;
            int inside = l.SampleFour(places.Rows(j - first), places.Cols(j - first), v, gr, gc);
            for (int lane = 0; lane < 4; ++lane)
                if ((inside >> lane) & 1 && !sampled(j + lane))
                    inside &= ~(1 << lane);
            if (inside == 0)
                continue;
            const __m128 own = _mm_sub_ps(_mm_loadu_ps(k.Row(i) + j), ownMeans);
            v = _mm_sub_ps(v, otherMeans);
            const __m128 e = _mm_sub_ps(_mm_mul_ps(gains, v), own);
            gr = _mm_mul_ps(gr, gainSteps), gc = _mm_mul_ps(gc, gainSteps);
            const __m128 dc = _mm_loadu_ps(places.Across(j - first));
            // Turned about, each lane's first four terms lie in a register of their own:
            // no sample's terms are gathered through memory one by one.
            __m128 lows[4] = {gr, gc, _mm_add_ps(_mm_mul_ps(gr, drs), _mm_mul_ps(gc, dc)),
                              _mm_sub_ps(_mm_mul_ps(gr, dc), _mm_mul_ps(gc, drs))};
            _MM_TRANSPOSE4_PS(lows[0], lows[1], lows[2], lows[3]);
            float vs[4], owns[4], es[4];
            _mm_storeu_ps(vs, v), _mm_storeu_ps(owns, own), _mm_storeu_ps(es, e);
            for (int lane = 0; lane < 4; ++lane)
                if ((inside >> lane) & 1) {
                    row.Add(lows[lane], vs[lane], es[lane]);
                    tally(j + lane, owns[lane], vs[lane], es[lane]);
                }
        }
#endif
        for (; j <= last; ++j) {
            float v, gr, gc;
            if (!l.Sample(*places.Rows(j - first), *places.Cols(j - first), v, gr, gc) || !sampled(j))
                continue;
            const float own = k.Value(i, j) - ownMean;
            v -= otherMean;
            const float e = gain * v - own;
            gr *= gainStep, gc *= gainStep;
            const float dc = *places.Across(j - first);
            const float J[kParams] = {gr, gc, gr * dr + gc * dc, gr * dc - gc * dr, v};
            row.Add(J, e);
            tally(j, own, v, e);
        }
        row.AddTo(total, totalRhs);
        squares += rowSquares;
        sums.own += rowOwn, sums.other += rowOther;
        sums.ownSquares += rowOwnSquares, sums.otherSquares += rowOtherSquares, sums.products += rowProducts;
    }
    sums.samples = samples;
    return samples;
}

// What the last step of a level rested on: how firmly its samples held each term.
struct FitSpread {
    CMatrix<float> normal{kParams, kParams};
    double squares = 0.0;
    int samples = 0;
    float agreement = 0.0f;
    float ownMean = 0.0f, otherMean = 0.0f;  // the signals were taken about
};

// One level's Gauss-Newton steps; false when too little of the overlap is seen or
// the steps do not settle. spread, when given, gets the last step's sums. Gray values
// are taken about their means over the overlap of the step before (of a first pass
// for the first step); second differences have none to speak of.
bool FitOnLevel(CentredSimilarity& s, float& gain, DetailWindow& k, DetailWindow& l, OverlapRows& rows, float size,
                WindowSignal signal, FitSpread* spread = nullptr)
{
    const GrayScan& lScan = l.Level();
    CMatrix<float> normal(kParams, kParams), step;
    CZMRArray<float> rhs(kParams);
    const bool aboutMeans = signal == WindowSignal::Gray;
    float ownMean = 0.0f, otherMean = 0.0f;
    SignalSums sums;
    if (aboutMeans) {
        float total[kParams][kParams] = {}, totalRhs[kParams] = {};
        double squares = 0.0;
        NormalEquations(s, gain, k, l, rows, size, 0.0f, 0.0f, total, totalRhs, squares, sums);
    }
    for (int it = 0; it < kIterations; ++it) {
        float total[kParams][kParams] = {}, totalRhs[kParams] = {};
        double squares = 0.0;
        if (aboutMeans)
            ownMean += sums.OwnMean(), otherMean += sums.OtherMean();
        const int samples =
            NormalEquations(s, gain, k, l, rows, size, ownMean, otherMean, total, totalRhs, squares, sums);
        if (samples < kFewestSamples)
            return false;
        for (int p = 0; p < kParams; ++p) {
            rhs[p] = totalRhs[p];
            for (int q = 0; q <= p; ++q)
                normal(p, q) = normal(q, p) = total[p][q];
            normal(p, p) *= 1.0001f;  // a blank direction stays put rather than running off
        }
        if (spread != nullptr) {
            spread->normal = normal;
            spread->squares = squares;
            spread->samples = samples;
            spread->agreement = sums.Correlation();
            spread->ownMean = ownMean, spread->otherMean = otherMean;
        }
        SolveLinearSystem(step, normal, rhs);
        for (int p = 0; p < kParams; ++p)
            if (!std::isfinite(step[p]))
                return false;
        s.shiftRow += step[0], s.shiftCol += step[1];
        s.a += step[2] / size, s.b += step[3] / size;
        gain += step[4];
        const float moved = std::fabs(step[0]) + std::fabs(step[1]) + std::fabs(step[2]) + std::fabs(step[3]);
        if (moved < kSettled * lScan.toFull)
            return true;
        if (it + 1 == kIterations)
            return moved < kNearlySettled * lScan.toFull;
    }
    return false;
}

// How many samples of the fit's residual vary together, measured: where the gain
// between two scans' gray values does not hold (light clipped in one and not in the
// other) the residual runs over wide patches, and a spread taken for grain would pass
// a fit pixels off for a precise one. Of grain, a block's mean varies as much as one
// sample over the samples the block holds; the more it varies beyond that, the more
// samples are tied.
float TiedSamples(const CentredSimilarity& s, float gain, const FitSpread& spread, DetailWindow& k, DetailWindow& l,
                  OverlapRows& rows, float size)
{
    ResidualBlocks blocks(k.Rows(), k.Cols());
    float total[kParams][kParams] = {}, totalRhs[kParams] = {};
    double squares = 0.0;
    SignalSums sums;
    NormalEquations(s, gain, k, l, rows, size, spread.ownMean, spread.otherMean, total, totalRhs, squares, sums,
                    &blocks);
    return blocks.TiedSamples();
}

// One standard error of where the fit carries the corners of the part of k it was
// fitted on, full-size pixels, from the last step's sums: the residual's spread over
// how firmly the samples' gradients hold each term; `tied` samples of the residual
// vary together.
float Looseness(const FitSpread& spread, const CentredSimilarity& s, const OverlapRows& rows, const GrayScan& kScan,
                float size, float tied)
{
    if (spread.samples <= kParams || rows.Empty())
        return 0.0f;
    const float variance = static_cast<float>(spread.squares / (spread.samples - kParams)) * tied;
    const CMatrix<float> covariance = Inverse(spread.normal);
    float worst = 0.0f;
    for (int i : {rows.kTop, rows.kBottom})
        for (int j : {rows.kLeft, rows.kRight}) {
            const float dr = (kScan.Full(static_cast<float>(i)) - s.r0) / size;
            const float dc = (kScan.Full(static_cast<float>(j)) - s.c0) / size;
            // A corner's row and column moves per term: shift, the two similarity terms.
            const float rowMove[4] = {1.0f, 0.0f, dr, dc}, colMove[4] = {0.0f, 1.0f, dc, -dr};
            float var = 0.0f;
            for (int p = 0; p < 4; ++p)
                for (int q = 0; q < 4; ++q)
                    var += (rowMove[p] * rowMove[q] + colMove[p] * colMove[q]) * covariance(p, q);
            worst = std::max(worst, var);
        }
    return std::sqrt(worst * variance);
}

// The model about k's centre.
CentredSimilarity Centred(const CMatrix<float>& model, const GrayScan& base)
{
    CentredSimilarity s{};
    s.r0 = base.Full(0.5f * static_cast<float>(base.rows - 1));
    s.c0 = base.Full(0.5f * static_cast<float>(base.cols - 1));
    s.a = model(0, 0), s.b = model(0, 1);
    s.shiftRow = model(0, 0) * s.r0 + model(0, 1) * s.c0 + model(0, 2);
    s.shiftCol = model(1, 0) * s.r0 + model(1, 1) * s.c0 + model(1, 2);
    return s;
}

// How many pixels of k's level a fit on it could sample.
int SamplesInside(const CMatrix<float>& model, const GrayScan& k, const GrayScan& l)
{
    OverlapRows rows;
    rows.Find(Centred(model, k), k, l, 0.0f);
    int count = 0, first, last;
    for (int i = rows.kTop; i <= rows.kBottom; ++i)
        if (rows.Columns(i, first, last))
            count += last - first + 1;
    return count;
}

struct PairDetail {
    GrayScan kHalf, lHalf;
    DetailWindow kCoarse, lCoarse;
    std::vector<DetailWindow> k, l;  // by k's level
    OverlapRows rows;
    WindowSignal signal;

    PairDetail(const GrayPyramid& from, const GrayPyramid& to, WindowSignal signal)
        : kHalf(HalveGray(from.back())), lHalf(HalveGray(LevelNear(to, from.back().toFull))), k(from.size()),
          l(from.size()), signal(signal)
    {
        kCoarse.Attach(kHalf, signal);
        lCoarse.Attach(lHalf, signal);
        for (std::size_t level = 0; level < from.size(); ++level) {
            k[level].Attach(from[level], signal);
            l[level].Attach(LevelNear(to, from[level].toFull), signal);
        }
    }
    PairDetail(const PairDetail&) = delete;  // the windows point at kHalf and lHalf
    PairDetail& operator=(const PairDetail&) = delete;
};

// The fit from one start: the model given, or it brought to unit scale about k's centre.
bool FitFrom(CMatrix<float>& model, const GrayScan& base, PairDetail& detail, bool unitScale, PixelFitReport* report)
{
    CentredSimilarity s = Centred(model, base);
    const float scale = std::hypot(s.a, s.b);
    if (unitScale && scale > 0.0f)
        s.a /= scale, s.b /= scale;
    const float size = base.toFull * static_cast<float>(std::max(base.rows, base.cols));
    float gain = 1.0f;
    // A sampled model may lie as far off as RANSAC's tolerance: searched for on halved
    // pixels, where that is a few pixels only. Shading agrees nearly as well pixels off
    // as on: a search on it would only wander, and its steps reach as far.
    if (detail.signal == WindowSignal::SecondDifferences)
        SearchShift(s, detail.kCoarse, detail.lCoarse, detail.rows);
    const float startScale = std::hypot(s.a, s.b);
    FitSpread spread;
    const bool shading = detail.signal == WindowSignal::Gray;
    for (int level = static_cast<int>(detail.k.size()) - 1; level >= 0; --level) {
        spread.samples = 0;
        const bool settled = FitOnLevel(s, gain, detail.k[level], detail.l[level], detail.rows, size, detail.signal,
                                        (level == 0 && report != nullptr) || shading ? &spread : nullptr);
        // The finest level decides; a coarse one that does not settle hands on what it has.
        if (level == 0 && !settled)
            return false;
        // Shading smoothed further agrees only better: where a level that saw enough of
        // the overlap agrees less than this, the finest will not pin the pair, and its
        // steps over the whole overlap are spared.
        if (shading && spread.samples >= kFewestSamples && spread.agreement < kLeastCoarseShading)
            return false;
        if (!(gain > 0.0f))
            return false;
    }
    // The pixels fix a position; a fit that also shrinks or stretches the scan by more
    // than a scanner's sweep ever does has slid along a soft edge instead.
    if (!(std::fabs(std::hypot(s.a, s.b) / startScale - 1.0f) <= kMostScaleChange))
        return false;
    if (report != nullptr) {
        // Neighbouring samples of smoothed detail are far from independent; of the
        // shading, what the gain leaves may run across the whole overlap.
        const float tied = detail.signal == WindowSignal::Gray
                               ? TiedSamples(s, gain, spread, detail.k.front(), detail.l.front(), detail.rows, size)
                               : kCorrelatedSamples;
        report->looseness = Looseness(spread, s, detail.rows, detail.k.front().Level(), size, tied);
        report->agreement = spread.agreement;
    }
    model(0, 0) = s.a, model(0, 1) = s.b;
    model(1, 0) = -s.b, model(1, 1) = s.a;
    model(0, 2) = s.shiftRow - s.a * s.r0 - s.b * s.c0;
    model(1, 2) = s.shiftCol + s.b * s.r0 - s.a * s.c0;
    model(2, 0) = 0, model(2, 1) = 0, model(2, 2) = 1;
    return true;
}

}  // namespace

PixelFitResult FitSimilarityOnPixels(CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                                     PixelFitReport* report, WindowSignal signal)
{
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3 ||
        SamplesInside(model, from.front(), LevelNear(to, from.front().toFull)) < kFewestSamples)
        return PixelFitResult::TooSmall;
    // Scans of one scanner differ little in scale: a sampled model a few per cent off
    // in scale lies tens of pixels off at a long strip's ends, beyond the search.
    PairDetail detail(from, to, signal);
    return FitFrom(model, from.front(), detail, false, report) ||
                   FitFrom(model, from.front(), detail, true, report)
               ? PixelFitResult::Settled
               : PixelFitResult::Unsettled;
}
