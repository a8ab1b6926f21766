#include "OverlapAgreement.h"

#include <cmath>

#include "Geometry.h"

namespace {

// Full-size pixels between the samples compared: fine enough for a text line or a
// thin edge to show, coarse enough for sensor noise and JPEG blocks to average out.
constexpr float kSampleSpacing = 4.0f;

// 4 v - its four neighbours one step away; false when one of them is outside.
bool SecondDifference(const GrayScan& scan, const float rows[5], const float cols[5], float& value)
{
    float v[5];
    for (int k = 0; k < 5; ++k)
        if (!scan.Sample(scan.Local(rows[k]), scan.Local(cols[k]), v[k]))
            return false;
    value = 4.0f * v[0] - v[1] - v[2] - v[3] - v[4];
    return true;
}

}  // namespace

OverlapAgreement MeasureOverlap(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to)
{
    OverlapAgreement result;
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3)
        return result;
    const GrayScan& k = LevelNear(from, kSampleSpacing);
    const GrayScan& l = LevelNear(to, kSampleSpacing);
    const float step = k.toFull;
    double kk = 0, ll = 0, kl = 0;
    int n = 0;
    const int offsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 1; i + 1 < k.rows; ++i)
        for (int j = 1; j + 1 < k.cols; ++j) {
            const float r = k.Full(static_cast<float>(i)), c = k.Full(static_cast<float>(j));
            float kr[5], kc[5], lr[5], lc[5];
            for (int o = 0; o < 5; ++o) {
                kr[o] = r + step * static_cast<float>(offsets[o][0]);
                kc[o] = c + step * static_cast<float>(offsets[o][1]);
                MapPoint(model, kr[o], kc[o], lr[o], lc[o]);
            }
            float a, b;
            if (!SecondDifference(l, lr, lc, b) || !SecondDifference(k, kr, kc, a))
                continue;
            kk += static_cast<double>(a) * a;
            ll += static_cast<double>(b) * b;
            kl += static_cast<double>(a) * b;
            ++n;
        }
    result.samples = n;
    if (n > 0)
        result.detail = static_cast<float>(std::sqrt(kk / n));
    // One side flat where the other has detail: nothing alike.
    if (kk > 0 && ll > 0)
        result.correlation = static_cast<float>(kl / std::sqrt(kk * ll));
    return result;
}

bool FitPairModel(CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2,
                  const CZMRArray<int>& which, bool homography)
{
    const int n = which.m_nData;
    if (n < (homography ? 4 : 2))
        return false;
    CMatrix<float> from(2, n), to(2, n);
    for (int i = 0; i < n; ++i) {
        const int j = which[i];
        from(0, i) = p1(0, j), from(1, i) = p1(1, j);
        to(0, i) = p2(0, j), to(1, i) = p2(1, j);
    }
    if (homography)
        ComputeHomography(model, from, to);
    else
        ComputeSimilarityAboutCentroids(model, from, to);
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(model[i]))
            return false;
    return true;
}
