#include "MatchRefine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRadius = 16;  // of the aligned window, in pixels of the scan as detected
constexpr int kSide = 2 * kRadius + 1;
constexpr int kWindow = kSide * kSide;
constexpr int kIterations = 12;
constexpr int kMostAligned = 200;
constexpr int kLevels = 3;  // per pair; more are spread over the pair's matches
constexpr float kConverged = 0.01f;  // pixels
constexpr int kSearch = 3;        // whole pixels tried either way first (more on coarser levels),
constexpr int kSearchRadius = 8;  // with the window's centre
constexpr float kMaxStep = 1.5f;  // from the best whole pixel
constexpr float kMinStartCorrelation = 0.7f;
constexpr float kMinCorrelation = 0.9f;
// Of the normalised window's gradient moments per pixel: below it a direction is
// not fixed (flat colour, or along a straight edge).
constexpr float kMinCornerness = 0.01f;

// Mean and spread of a window, for comparing windows of different gain.
bool Normalise(std::array<float, kWindow>& values)
{
    float sum = 0;
    for (float v : values)
        sum += v;
    const float mean = sum / kWindow;
    float squares = 0;
    for (float& v : values) {
        v -= mean;
        squares += v * v;
    }
    const float variance = squares / kWindow;
    if (!(variance > 1.0f))  // flat to within a gray level
        return false;
    const float inverse = 1.0f / std::sqrt(variance);
    for (float& v : values)
        v *= inverse;
    return true;
}

struct Weights {
    Weights()
    {
        const float s = 0.5f * kRadius;
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                const float dr = static_cast<float>(i - kRadius), dc = static_cast<float>(j - kRadius);
                w[i * kSide + j] = std::exp(-(dr * dr + dc * dc) / (2.0f * s * s));
            }
    }
    std::array<float, kWindow> w;
};

const Weights& WindowWeights()
{
    static const Weights weights;
    return weights;
}

// The window of `from` round `at`, laid out in steps of `to` (toFrom maps a step in
// `to` to the step in `from`), normalised; false when flat or not all inside.
bool Reference(const GrayScan& from, float atRow, float atCol, const float toFrom[4],
               std::array<float, kWindow>& reference)
{
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            const float dr = static_cast<float>(i - kRadius), dc = static_cast<float>(j - kRadius);
            if (!from.Sample(atRow + toFrom[0] * dr + toFrom[1] * dc, atCol + toFrom[2] * dr + toFrom[3] * dc,
                             reference[i * kSide + j]))
                return false;
        }
    return Normalise(reference);
}

#if defined(__SSE2__)
// Four bytes from p on, as floats.
inline __m128 FourBytes(const unsigned char* p)
{
    int word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}
#endif

// Gray values of `to` at (row, col) plus whole steps 0 to side - 1 down and across,
// all with one pair of fractions; false unless all lie inside.
template <std::size_t N>
bool SampleGrid(const GrayScan& to, float row, float col, int side, std::array<float, N>& out)
{
    const float floorRow = std::floor(row), floorCol = std::floor(col);
    if (!(floorRow >= 0.0f && floorCol >= 0.0f && floorRow + static_cast<float>(side) < static_cast<float>(to.rows) &&
          floorCol + static_cast<float>(side) < static_cast<float>(to.cols)))
        return false;
    const int r0 = static_cast<int>(floorRow), c0 = static_cast<int>(floorCol);
    const float fr = row - floorRow, fc = col - floorCol;
    const float w00 = (1 - fr) * (1 - fc), w01 = (1 - fr) * fc, w10 = fr * (1 - fc), w11 = fr * fc;
    for (int i = 0; i < side; ++i) {
        const unsigned char* top = to.pixels.data() + static_cast<std::size_t>(r0 + i) * to.cols + c0;
        const unsigned char* bottom = top + to.cols;
        float* line = &out[static_cast<std::size_t>(i) * side];
        int j = 0;
#if defined(__SSE2__)
        // The same sums in the same order, four columns at once, reading no byte the
        // plain loop would not.
        const __m128 v00 = _mm_set1_ps(w00), v01 = _mm_set1_ps(w01), v10 = _mm_set1_ps(w10), v11 = _mm_set1_ps(w11);
        for (; j + 4 <= side; j += 4) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(v00, FourBytes(top + j)), _mm_mul_ps(v01, FourBytes(top + j + 1)));
            sum = _mm_add_ps(sum, _mm_mul_ps(v10, FourBytes(bottom + j)));
            sum = _mm_add_ps(sum, _mm_mul_ps(v11, FourBytes(bottom + j + 1)));
            _mm_storeu_ps(line + j, sum);
        }
#endif
        for (; j < side; ++j)
            line[j] = w00 * top[j] + w01 * top[j + 1] + w10 * bottom[j] + w11 * bottom[j + 1];
    }
    return true;
}

// Where in `to` (its own pixels) the reference window lies, to a fraction of a pixel,
// starting from (row, col); false when the window does not fix a position in both
// directions or the two disagree.
bool Align(const std::array<float, kWindow>& reference, const GrayScan& to, float& row, float& col)
{
    constexpr int side = kSide + 2;  // a pixel more each way for the gradients
    const std::array<float, kWindow>& w = WindowWeights().w;
    std::array<float, side * side> area;
    const float startRow = row, startCol = col;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        if (!SampleGrid(to, row - kRadius - 1, col - kRadius - 1, side, area))
            return false;
        float sum = 0;
        for (int i = 1; i <= kSide; ++i)
            for (int j = 1; j <= kSide; ++j)
                sum += area[i * side + j];
        const float mean = sum / kWindow;
        float squares = 0;
        for (int i = 1; i <= kSide; ++i)
            for (int j = 1; j <= kSide; ++j) {
                const float d = area[i * side + j] - mean;
                squares += d * d;
            }
        const float variance = squares / kWindow;
        if (!(variance > 1.0f))
            return false;
        const float inverse = 1.0f / std::sqrt(variance);
        float hrr = 0, hrc = 0, hcc = 0, er = 0, ec = 0, weightSum = 0, correlation = 0;
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                const float* at = &area[(i + 1) * side + j + 1];
                const int p = i * kSide + j;
                const float gr = 0.5f * (at[side] - at[-side]) * inverse;
                const float gc = 0.5f * (at[1] - at[-1]) * inverse;
                const float normalised = (at[0] - mean) * inverse;
                const float error = reference[p] - normalised;
                hrr += w[p] * gr * gr;
                hrc += w[p] * gr * gc;
                hcc += w[p] * gc * gc;
                er += w[p] * gr * error;
                ec += w[p] * gc * error;
                weightSum += w[p];
                correlation += reference[p] * normalised;
            }
        correlation /= kWindow;
        const float det = hrr * hcc - hrc * hrc;
        const float half = 0.5f * (hrr + hcc);
        const float smaller = half - std::sqrt(std::max(0.0f, half * half - det));
        if (!(smaller >= kMinCornerness * weightSum))
            return false;
        const float stepRow = (hcc * er - hrc * ec) / det;
        const float stepCol = (hrr * ec - hrc * er) / det;
        row += stepRow;
        col += stepCol;
        if (!(std::hypot(row - startRow, col - startCol) <= kMaxStep))
            return false;
        if (std::hypot(stepRow, stepCol) < kConverged)
            return correlation >= kMinCorrelation;
    }
    return false;
}

// For the window of inner x inner floats at `area` and each of the eight steps across
// from it: the sum of its values, of their squares and of their products with
// `centre`, each summed in reading order. kSearch steps either way make seven; the
// eighth reads one float past the last row's window and is not used.
static_assert(2 * kSearch + 1 <= 8, "the step sums hold eight steps");
void StepSums(const float* area, int side, const float* centre, int inner, std::array<float, 8>& windowSum,
              std::array<float, 8>& windowSquares, std::array<float, 8>& cross)
{
#if defined(__SSE2__)
    // One lane a step: each lane adds in the plain loop's order.
    __m128 sumLow = _mm_setzero_ps(), sumHigh = _mm_setzero_ps();
    __m128 squaresLow = _mm_setzero_ps(), squaresHigh = _mm_setzero_ps();
    __m128 crossLow = _mm_setzero_ps(), crossHigh = _mm_setzero_ps();
    for (int i = 0; i < inner; ++i) {
        const float* line = area + i * side;
        const float* ref = centre + i * inner;
        for (int j = 0; j < inner; ++j) {
            const __m128 low = _mm_loadu_ps(line + j), high = _mm_loadu_ps(line + j + 4);
            const __m128 r = _mm_set1_ps(ref[j]);
            sumLow = _mm_add_ps(sumLow, low);
            sumHigh = _mm_add_ps(sumHigh, high);
            squaresLow = _mm_add_ps(squaresLow, _mm_mul_ps(low, low));
            squaresHigh = _mm_add_ps(squaresHigh, _mm_mul_ps(high, high));
            crossLow = _mm_add_ps(crossLow, _mm_mul_ps(r, low));
            crossHigh = _mm_add_ps(crossHigh, _mm_mul_ps(r, high));
        }
    }
    _mm_storeu_ps(windowSum.data(), sumLow);
    _mm_storeu_ps(windowSum.data() + 4, sumHigh);
    _mm_storeu_ps(windowSquares.data(), squaresLow);
    _mm_storeu_ps(windowSquares.data() + 4, squaresHigh);
    _mm_storeu_ps(cross.data(), crossLow);
    _mm_storeu_ps(cross.data() + 4, crossHigh);
#else
    for (int dj = 0; dj < 8; ++dj) {
        windowSum[dj] = windowSquares[dj] = cross[dj] = 0.0f;
        for (int i = 0; i < inner; ++i)
            for (int j = 0; j < inner; ++j) {
                const float v = area[i * side + dj + j];
                windowSum[dj] += v;
                windowSquares[dj] += v * v;
                cross[dj] += centre[i * inner + j] * v;
            }
    }
#endif
}

// The whole-pixel step, within kSearch either way, where the centre of `to` round
// (row, col) correlates best with the centre of the reference; false below
// kMinStartCorrelation.
bool BestWholeStep(const std::array<float, kWindow>& reference, const GrayScan& to, float row, float col,
                   float& stepRow, float& stepCol)
{
    constexpr int inner = 2 * kSearchRadius + 1;
    constexpr int count = inner * inner;
    std::array<float, count> centre;
    float sum = 0;
    for (int i = 0; i < inner; ++i)
        for (int j = 0; j < inner; ++j)
            sum += centre[i * inner + j] = reference[(i + kRadius - kSearchRadius) * kSide + j + kRadius - kSearchRadius];
    float squares = 0;
    for (float& v : centre) {
        v -= sum / count;
        squares += v * v;
    }
    if (!(squares > 0.0f))
        return false;
    const float centreNorm = std::sqrt(squares);

    constexpr int side = inner + 2 * kSearch;
    constexpr int steps = 2 * kSearch + 1;
    // One float more, read (and not used) by the last row's widest step.
    std::array<float, side * side + 1> area;
    area.back() = 0.0f;
    if (!SampleGrid(to, row - kSearchRadius - kSearch, col - kSearchRadius - kSearch, side, area))
        return false;
    // Centred on the area's mean, so that float sums of squares keep their digits.
    float areaSum = 0;
    for (int i = 0; i < side * side; ++i)
        areaSum += area[i];
    for (int i = 0; i < side * side; ++i)
        area[i] -= areaSum / (side * side);
    float best = kMinStartCorrelation;
    bool found = false;
    for (int di = 0; di < steps; ++di) {
        std::array<float, 8> windowSum{}, windowSquares{}, cross{};
        StepSums(area.data() + di * side, side, centre.data(), inner, windowSum, windowSquares, cross);
        for (int dj = 0; dj < steps; ++dj) {
            // The centre has zero mean, so the cross sum needs no mean taken out.
            const float spread = windowSquares[dj] - windowSum[dj] * windowSum[dj] / count;
            if (!(spread > count))  // flat to within a gray level
                continue;
            const float correlation = cross[dj] / (centreNorm * std::sqrt(spread));
            if (correlation > best) {
                best = correlation;
                stepRow = static_cast<float>(di - kSearch);
                stepCol = static_cast<float>(dj - kSearch);
                found = true;
            }
        }
    }
    return found;
}

// model maps full-size `from` onto full-size `to`; its inverse's local turn and scale
// round (row, col), in each scan's own pixels (ratio: `to`'s full-size pixels per
// `from`'s), carry a step in `to` to the step in `from`. A model given up to scale or
// in perspective is taken at that point.
bool StepBack(const CMatrix<float>& model, float row, float col, float ratio, float toFrom[4])
{
    const float w = model(2, 0) * row + model(2, 1) * col + model(2, 2);
    if (!(std::fabs(w) > 1e-12f))
        return false;
    const float mappedRow = (model(0, 0) * row + model(0, 1) * col + model(0, 2)) / w;
    const float mappedCol = (model(1, 0) * row + model(1, 1) * col + model(1, 2)) / w;
    const float a = (model(0, 0) - mappedRow * model(2, 0)) / w, b = (model(0, 1) - mappedRow * model(2, 1)) / w;
    const float c = (model(1, 0) - mappedCol * model(2, 0)) / w, d = (model(1, 1) - mappedCol * model(2, 1)) / w;
    const float det = a * d - b * c;
    if (!(std::fabs(det) > 1e-6f))
        return false;
    toFrom[0] = d / det * ratio, toFrom[1] = -b / det * ratio;
    toFrom[2] = -c / det * ratio, toFrom[3] = a / det * ratio;
    return true;
}

}  // namespace

const GrayScan& LevelNear(const GrayPyramid& pyramid, float toFull)
{
    const GrayScan* best = &pyramid.front();
    for (const GrayScan& level : pyramid)
        if (std::fabs(std::log(level.toFull / toFull)) < std::fabs(std::log(best->toFull / toFull)))
            best = &level;
    return *best;
}

GrayScan HalveGray(const GrayScan& fine)
{
    GrayScan coarse;
    coarse.rows = fine.rows / 2;
    coarse.cols = fine.cols / 2;
    // A coarse pixel's centre lies between its four fine pixels: half a fine pixel on.
    coarse.toFull = 2.0f * fine.toFull;
    coarse.offset = fine.offset + 0.5f * fine.toFull;
    coarse.pixels.resize(static_cast<std::size_t>(coarse.rows) * coarse.cols);
    for (int r = 0; r < coarse.rows; ++r) {
        const unsigned char* top = fine.pixels.data() + static_cast<std::size_t>(2 * r) * fine.cols;
        const unsigned char* bottom = top + fine.cols;
        unsigned char* out = coarse.pixels.data() + static_cast<std::size_t>(r) * coarse.cols;
        for (int c = 0; c < coarse.cols; ++c)
            out[c] = static_cast<unsigned char>((top[2 * c] + top[2 * c + 1] + bottom[2 * c] + bottom[2 * c + 1] + 2) / 4);
    }
    if (!fine.clipped.empty()) {
        coarse.clipped.assign(static_cast<std::size_t>(coarse.rows) * coarse.ClipRowBytes(), 0);
        for (int r = 0; r < coarse.rows; ++r)
            for (int c = 0; c < coarse.cols; ++c)
                if (fine.Clipped(2 * r, 2 * c) || fine.Clipped(2 * r, 2 * c + 1) || fine.Clipped(2 * r + 1, 2 * c) ||
                    fine.Clipped(2 * r + 1, 2 * c + 1))
                    coarse.MarkClipped(r, c);
    }
    return coarse;
}

namespace {

// Marks the neighbours of every marked pixel, `reach` pixels each way: a value read
// near a cut-off one is smoothed and interpolated from it.
void SpreadClipped(GrayScan& level, int reach)
{
    if (level.clipped.empty())
        return;
    const int rows = level.rows, cols = level.cols;
    // Across first, into bytes; then down, back into the bits.
    std::vector<unsigned char> across(static_cast<std::size_t>(rows) * cols, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (level.Clipped(r, c))
                std::fill(across.begin() + static_cast<std::ptrdiff_t>(r) * cols + std::max(0, c - reach),
                          across.begin() + static_cast<std::ptrdiff_t>(r) * cols + std::min(cols, c + reach + 1), 1);
    std::fill(level.clipped.begin(), level.clipped.end(), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (across[static_cast<std::size_t>(r) * cols + c] != 0)
                for (int i = std::max(0, r - reach); i <= std::min(rows - 1, r + reach); ++i)
                    level.MarkClipped(i, c);
}

}  // namespace

void BuildGrayPyramid(GrayPyramid& pyramid)
{
    if (pyramid.empty())
        return;
    pyramid.resize(1);
    SpreadClipped(pyramid[0], 2);
    while (static_cast<int>(pyramid.size()) < kLevels)
        pyramid.push_back(HalveGray(pyramid.back()));
}

int AlignMatches(CMatrix<float>& to, const CMatrix<float>& from, const CZMRArray<int>& which,
                 const CMatrix<float>& model, const GrayPyramid& fromLevels, const GrayPyramid& toLevels)
{
    if (fromLevels.empty() || toLevels.empty())
        return 0;
    const float ratio = toLevels[0].toFull / fromLevels[0].toFull;
    int moved = 0;
    std::array<float, kWindow> reference;
    const int stride = (which.m_nData + kMostAligned - 1) / kMostAligned;
    const int levels = static_cast<int>(std::min(fromLevels.size(), toLevels.size()));
    for (int i = 0; i < which.m_nData; i += stride) {
        const int j = which[i];
        float toFrom[4];
        if (!StepBack(model, from(0, j), from(1, j), ratio, toFrom))
            continue;
        for (int level = 0; level < levels; ++level) {
            const GrayScan& fromScan = fromLevels[level];
            const GrayScan& toScan = toLevels[level];
            if (!Reference(fromScan, fromScan.Local(from(0, j)), fromScan.Local(from(1, j)), toFrom, reference))
                continue;
            const float row = toScan.Local(to(0, j)), col = toScan.Local(to(1, j));
            float stepRow = 0, stepCol = 0;
            if (!BestWholeStep(reference, toScan, row, col, stepRow, stepCol))
                continue;
            float alignedRow = row + stepRow, alignedCol = col + stepCol;
            if (!Align(reference, toScan, alignedRow, alignedCol))
                continue;
            to(0, j) = toScan.Full(alignedRow);
            to(1, j) = toScan.Full(alignedCol);
            ++moved;
            break;
        }
    }
    return moved;
}
