#include "PixelFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Linalg.h"

namespace {

constexpr int kIterations = 30;
constexpr int kSearch = 12;  // pixels tried either way, a level coarser than the pyramid's last, before the steps
constexpr float kSettled = 0.02f;  // level pixels the move must fall below
constexpr float kNearlySettled = 0.25f;  // or, on the last step, this
constexpr int kFewestSamples = 500;
constexpr int kParams = 5;
constexpr float kMostScaleChange = 0.03f;  // row and column shift, the two similarity terms, gain

// A level's second differences, smoothed by [1 2 1] both ways so that a fit starting
// a few pixels off still sees its edges, with their derivatives along rows and columns.
struct DetailImage {
    const GrayScan* scan = nullptr;
    int rows = 0, cols = 0;
    std::vector<float> value, dRow, dCol;

    void Build(const GrayScan& level)
    {
        scan = &level;
        rows = level.rows, cols = level.cols;
        const std::size_t n = static_cast<std::size_t>(rows) * cols;
        std::vector<float> lap(n, 0.0f), tmp(n, 0.0f);
        value.assign(n, 0.0f), dRow.assign(n, 0.0f), dCol.assign(n, 0.0f);
        const unsigned char* p = level.pixels.data();
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                lap[i] = 4.0f * p[i] - p[i - 1] - p[i + 1] - p[i - cols] - p[i + cols];
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                tmp[i] = 0.25f * (lap[i - 1] + 2.0f * lap[i] + lap[i + 1]);
            }
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                value[i] = 0.25f * (tmp[i - cols] + 2.0f * tmp[i] + tmp[i + cols]);
            }
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                dRow[i] = 0.5f * (value[i + cols] - value[i - cols]);
                dCol[i] = 0.5f * (value[i + 1] - value[i - 1]);
            }
    }

    // Bilinear at a level position at least 3 pixels inside; false elsewhere.
    bool Sample(float row, float col, float& v, float& dr, float& dc) const
    {
        if (!(row >= 3.0f && col >= 3.0f && row <= static_cast<float>(rows - 4) && col <= static_cast<float>(cols - 4)))
            return false;
        const int r = static_cast<int>(row), c = static_cast<int>(col);
        const float fr = row - static_cast<float>(r), fc = col - static_cast<float>(c);
        const std::size_t i = static_cast<std::size_t>(r) * cols + c;
        auto at = [&](const std::vector<float>& image) {
            const float top = image[i] + fc * (image[i + 1] - image[i]);
            const float bottom = image[i + cols] + fc * (image[i + cols + 1] - image[i + cols]);
            return top + fr * (bottom - top);
        };
        v = at(value), dr = at(dRow), dc = at(dCol);
        return true;
    }
};

// The similarity about k's centre (r0, c0): r' = a dr + b dc + shiftRow,
// c' = -b dr + a dc + shiftCol, with dr = r - r0, dc = c - c0.
struct CentredSimilarity {
    float a, b, shiftRow, shiftCol, r0, c0;

    void Map(float r, float c, float& r2, float& c2) const
    {
        const float dr = r - r0, dc = c - c0;
        r2 = a * dr + b * dc + shiftRow;
        c2 = -b * dr + a * dc + shiftCol;
    }
};

// The whole-pixel shift of the model (in the coarsest level's pixels, either way up
// to kSearch) under which the two levels' detail correlates best: a sampled model can
// lie further off than the steps' reach.
void SearchShift(CentredSimilarity& s, const DetailImage& k, const DetailImage& l)
{
    const GrayScan& kScan = *k.scan;
    const GrayScan& lScan = *l.scan;
    const int side = 2 * kSearch + 1;
    std::vector<float> kl(side * side, 0.0f), ll(side * side, 0.0f), kk(side * side, 0.0f);
    for (int i = 3; i + 3 < k.rows; ++i) {
        const float r = kScan.Full(static_cast<float>(i));
        for (int j = 3; j + 3 < k.cols; ++j) {
            const float c = kScan.Full(static_cast<float>(j));
            const float own = k.value[static_cast<std::size_t>(i) * k.cols + j];
            float r2, c2;
            s.Map(r, c, r2, c2);
            const float lr = lScan.Local(r2), lc = lScan.Local(c2);
            for (int dr = -kSearch; dr <= kSearch; ++dr)
                for (int dc = -kSearch; dc <= kSearch; ++dc) {
                    float v, gr, gc;
                    if (!l.Sample(lr + static_cast<float>(dr), lc + static_cast<float>(dc), v, gr, gc))
                        continue;
                    const int at = (dr + kSearch) * side + dc + kSearch;
                    kl[at] += own * v, ll[at] += v * v, kk[at] += own * own;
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

// Points of k's level grid, 3 pixels in from its edge, that the model puts 3 pixels
// inside l's level: what a fit on the level could sample.
int SamplesInside(const CMatrix<float>& model, const GrayScan& k, const GrayScan& l)
{
    int count = 0;
    for (int i = 3; i + 3 < k.rows; ++i) {
        const float r = k.Full(static_cast<float>(i));
        for (int j = 3; j + 3 < k.cols; ++j) {
            const float c = k.Full(static_cast<float>(j));
            const float lr = l.Local(model(0, 0) * r + model(0, 1) * c + model(0, 2));
            const float lc = l.Local(model(1, 0) * r + model(1, 1) * c + model(1, 2));
            count += lr >= 3.0f && lc >= 3.0f && lr <= static_cast<float>(l.rows - 4) &&
                             lc <= static_cast<float>(l.cols - 4)
                         ? 1
                         : 0;
        }
    }
    return count;
}

// One level's Gauss-Newton steps; false when too little of the overlap is seen or
// the steps do not settle.
bool FitOnLevel(CentredSimilarity& s, float& gain, const DetailImage& k, const DetailImage& l, float size)
{
    const GrayScan& kScan = *k.scan;
    const GrayScan& lScan = *l.scan;
    CMatrix<float> normal(kParams, kParams), step;
    CZMRArray<float> rhs(kParams);
    for (int it = 0; it < kIterations; ++it) {
        float total[kParams][kParams] = {}, totalRhs[kParams] = {};
        int samples = 0;
        for (int i = 3; i + 3 < k.rows; ++i) {
            // Sums row by row keep single precision exact enough over a whole overlap.
            float rowNormal[kParams][kParams] = {}, rowRhs[kParams] = {};
            const float r = kScan.Full(static_cast<float>(i));
            for (int j = 3; j + 3 < k.cols; ++j) {
                const float c = kScan.Full(static_cast<float>(j));
                float r2, c2, v, gr, gc;
                s.Map(r, c, r2, c2);
                if (!l.Sample(lScan.Local(r2), lScan.Local(c2), v, gr, gc))
                    continue;
                const float own = k.value[static_cast<std::size_t>(i) * k.cols + j];
                const float e = gain * v - own;
                gr *= gain / lScan.toFull, gc *= gain / lScan.toFull;
                const float dr = (r - s.r0) / size, dc = (c - s.c0) / size;
                const float J[kParams] = {gr, gc, gr * dr + gc * dc, gr * dc - gc * dr, v};
                for (int p = 0; p < kParams; ++p) {
                    rowRhs[p] -= J[p] * e;
                    for (int q = 0; q <= p; ++q)
                        rowNormal[p][q] += J[p] * J[q];
                }
                ++samples;
            }
            for (int p = 0; p < kParams; ++p) {
                totalRhs[p] += rowRhs[p];
                for (int q = 0; q <= p; ++q)
                    total[p][q] += rowNormal[p][q];
            }
        }
        if (samples < kFewestSamples)
            return false;
        for (int p = 0; p < kParams; ++p) {
            rhs[p] = totalRhs[p];
            for (int q = 0; q <= p; ++q)
                normal(p, q) = normal(q, p) = total[p][q];
            normal(p, p) *= 1.0001f;  // a blank direction stays put rather than running off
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

// Both scans' detail on every level of k's pyramid, and a level coarser still for the
// search: the same whatever the start, so made once for a pair.
struct PairDetail {
    GrayScan kHalf, lHalf;
    DetailImage kCoarse, lCoarse;
    std::vector<DetailImage> k, l;  // by k's level

    PairDetail(const GrayPyramid& from, const GrayPyramid& to)
        : kHalf(HalveGray(from.back())), lHalf(HalveGray(LevelNear(to, from.back().toFull))), k(from.size()),
          l(from.size())
    {
        kCoarse.Build(kHalf);
        lCoarse.Build(lHalf);
        for (std::size_t level = 0; level < from.size(); ++level) {
            k[level].Build(from[level]);
            l[level].Build(LevelNear(to, from[level].toFull));
        }
    }
    PairDetail(const PairDetail&) = delete;  // the detail images point at kHalf and lHalf
    PairDetail& operator=(const PairDetail&) = delete;
};

// The fit from one start: the model given, or it brought to unit scale about k's centre.
bool FitFrom(CMatrix<float>& model, const GrayScan& base, const PairDetail& detail, bool unitScale)
{
    CentredSimilarity s{};
    s.r0 = base.Full(0.5f * static_cast<float>(base.rows - 1));
    s.c0 = base.Full(0.5f * static_cast<float>(base.cols - 1));
    s.a = model(0, 0), s.b = model(0, 1);
    s.shiftRow = model(0, 0) * s.r0 + model(0, 1) * s.c0 + model(0, 2);
    s.shiftCol = model(1, 0) * s.r0 + model(1, 1) * s.c0 + model(1, 2);
    const float scale = std::hypot(s.a, s.b);
    if (unitScale && scale > 0.0f)
        s.a /= scale, s.b /= scale;
    const float size = base.toFull * static_cast<float>(std::max(base.rows, base.cols));
    float gain = 1.0f;
    // A sampled model may lie as far off as RANSAC's tolerance: searched for on halved
    // pixels, where that is a few pixels only.
    SearchShift(s, detail.kCoarse, detail.lCoarse);
    const float startScale = std::hypot(s.a, s.b);
    for (int level = static_cast<int>(detail.k.size()) - 1; level >= 0; --level) {
        const bool settled = FitOnLevel(s, gain, detail.k[level], detail.l[level], size);
        // The finest level decides; a coarse one that does not settle hands on what it has.
        if (level == 0 && !settled)
            return false;
        if (!(gain > 0.0f))
            return false;
    }
    // The pixels fix a position; a fit that also shrinks or stretches the scan by more
    // than a scanner's sweep ever does has slid along a soft edge instead.
    if (!(std::fabs(std::hypot(s.a, s.b) / startScale - 1.0f) <= kMostScaleChange))
        return false;
    model(0, 0) = s.a, model(0, 1) = s.b;
    model(1, 0) = -s.b, model(1, 1) = s.a;
    model(0, 2) = s.shiftRow - s.a * s.r0 - s.b * s.c0;
    model(1, 2) = s.shiftCol + s.b * s.r0 - s.a * s.c0;
    model(2, 0) = 0, model(2, 1) = 0, model(2, 2) = 1;
    return true;
}

}  // namespace

PixelFitResult FitSimilarityOnPixels(CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to)
{
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3 ||
        SamplesInside(model, from.front(), LevelNear(to, from.front().toFull)) < kFewestSamples)
        return PixelFitResult::TooSmall;
    // Scans of one scanner differ little in scale: a sampled model a few per cent off
    // in scale lies tens of pixels off at a long strip's ends, beyond the search.
    const PairDetail detail(from, to);
    return FitFrom(model, from.front(), detail, false) || FitFrom(model, from.front(), detail, true)
               ? PixelFitResult::Settled
               : PixelFitResult::Unsettled;
}
