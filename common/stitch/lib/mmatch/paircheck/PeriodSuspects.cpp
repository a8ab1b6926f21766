#include "PeriodSuspects.h"

#include <cmath>

#include "Geometry.h"
#include "OverlapAgreement.h"

namespace {

// A moved model keeping less of the overlap than this share is a different overlap.
constexpr float kKeptShare = 0.1f;
// Periods shorter than this (full-size pixels) are the shift scan's to weigh.
constexpr float kLeastPeriod = 12.0f;
// A match fits a model when the model carries its point in k this close (full-size
// pixels) to its point in l: a period is known to a pixel or two.
constexpr float kFits = 8.0f;
// The share a moved model must fit of the matches its overlap holds, against the
// model's own share, to be a suspect.
constexpr float kMatchShare = 0.25f;

// Of the matches whose point in k the model carries into scan l, the share it
// carries onto their point there.
float ShareFitting(const CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2, const GrayScan& l)
{
    const float rows = l.Full(static_cast<float>(l.rows - 1)), cols = l.Full(static_cast<float>(l.cols - 1));
    int inside = 0, fitting = 0;
    for (int i = 0; i < p1.nCols(); ++i) {
        float r, c;
        MapPoint(model, p1(0, i), p1(1, i), r, c);
        if (!(r >= 0.0f && c >= 0.0f && r <= rows && c <= cols))
            continue;
        ++inside;
        fitting += std::hypot(r - p2(0, i), c - p2(1, i)) <= kFits ? 1 : 0;
    }
    return inside > 0 ? static_cast<float>(fitting) / static_cast<float>(inside) : 0.0f;
}

// a b, 3 x 3.
CMatrix<float> Product(const CMatrix<float>& a, const CMatrix<float>& b)
{
    CMatrix<float> result(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int m = 0; m < 3; ++m)
                sum += a(i, m) * b(m, j);
            result(i, j) = sum;
        }
    return result;
}

CMatrix<float> Translation(float row, float col)
{
    CMatrix<float> t(3, 3);
    t(0, 0) = t(1, 1) = t(2, 2) = 1.0f;
    t(0, 2) = row, t(1, 2) = col;
    return t;
}

}  // namespace

PeriodSuspect WeighPeriods(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                           const ScanRepeats& repeatsK, const ScanRepeats& repeatsL, const CMatrix<float>& p1,
                           const CMatrix<float>& p2, int keptSamples)
{
    PeriodSuspect suspect;
    if (repeatsK.periods.empty() && repeatsL.periods.empty())
        return suspect;
    const float fitting = ShareFitting(model, p1, p2, to.front());
    for (const ScanRepeats* repeats : {&repeatsK, &repeatsL})
        for (const RepeatPeriod& period : repeats->periods) {
            if (period.row * period.row + period.col * period.col < kLeastPeriod * kLeastPeriod)
                continue;
            for (float sign : {1.0f, -1.0f}) {
                const CMatrix<float> step = Translation(sign * period.row, sign * period.col);
                // A period of k moves where k is read from; one of l, where l is.
                const CMatrix<float> moved = repeats == &repeatsK ? Product(model, step) : Product(step, model);
                if (ShareFitting(moved, p1, p2, to.front()) < kMatchShare * fitting)
                    continue;
                const OverlapAgreement agreement = MeasureOverlap(moved, from, to);
                if (static_cast<float>(agreement.samples) < kKeptShare * static_cast<float>(keptSamples))
                    continue;
                ++suspect.tried;
                if (agreement.correlation > suspect.best) {
                    suspect.best = agreement.correlation;
                    suspect.row = sign * period.row, suspect.col = sign * period.col;
                    suspect.inScanK = repeats == &repeatsK;
                }
            }
        }
    return suspect;
}
