#include "RANSACNarrow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Geometry.h"

namespace {

// Good matches of a clean pair lie within a fraction of a pixel of the fit; about
// 2.5 times their median distance keeps nearly all of them (a 2-D error beyond it is
// rarer than 1 in 50) and the floor keeps a pair of near-perfect matches from
// narrowing to nothing.
constexpr float kSpreadFactor = 2.5f;
constexpr float kFloorPixels = 1.0f;
constexpr int kRounds = 2;

void Centroid(const CMatrix<float>& p, float& r, float& c)
{
    double sr = 0, sc = 0;
    for (int i = 0; i < p.nCols(); ++i)
        sr += p(0, i), sc += p(1, i);
    r = static_cast<float>(sr / p.nCols());
    c = static_cast<float>(sc / p.nCols());
}

// Least squares through the chosen matches. The similarity is fitted about the
// centroids, which keeps its float normal equations well conditioned.
void Fit(CMatrix<float>& model, const CMatrix<float>& from, const CMatrix<float>& to, bool homography)
{
    if (homography) {
        ComputeHomography(model, from, to);
        return;
    }
    float r0, c0, r1, c1;
    Centroid(from, r0, c0);
    Centroid(to, r1, c1);
    CMatrix<float> a = from, b = to;
    for (int i = 0; i < a.nCols(); ++i) {
        a(0, i) -= r0, a(1, i) -= c0;
        b(0, i) -= r1, b(1, i) -= c1;
    }
    ComputeSimilarity(model, a, b);
    model(0, 2) += r1 - (model(0, 0) * r0 + model(0, 1) * c0);
    model(1, 2) += c1 - (model(1, 0) * r0 + model(1, 1) * c0);
}

float Distance(const CMatrix<float>& model, float r, float c, float r2, float c2)
{
    const float w = model(2, 0) * r + model(2, 1) * c + model(2, 2);
    const float dr = (model(0, 0) * r + model(0, 1) * c + model(0, 2)) / w - r2;
    const float dc = (model(1, 0) * r + model(1, 1) * c + model(1, 2)) / w - c2;
    return static_cast<float>(std::sqrt(static_cast<double>(dr * dr + dc * dc)));
}

}  // namespace

void NarrowInliers(CZMRArray<int>& inliers, const CMatrix<float>& p1, const CMatrix<float>& p2, bool homography)
{
    const int m = inliers.m_nData;
    const int fewest = homography ? 8 : 4;
    if (m < fewest)
        return;
    std::vector<int> kept(inliers.m_pData, inliers.m_pData + m);
    std::vector<float> distances(m), sorted(m);
    CMatrix<float> model;
    for (int round = 0; round < kRounds; ++round) {
        const int n = static_cast<int>(kept.size());
        CMatrix<float> from(2, n), to(2, n);
        for (int i = 0; i < n; ++i) {
            from(0, i) = p1(0, kept[i]), from(1, i) = p1(1, kept[i]);
            to(0, i) = p2(0, kept[i]), to(1, i) = p2(1, kept[i]);
        }
        Fit(model, from, to, homography);
        // Every inlier is judged again each round: one the first, outlier-pulled fit
        // left out may come back.
        for (int i = 0; i < m; ++i) {
            const int j = inliers[i];
            distances[i] = Distance(model, p1(0, j), p1(1, j), p2(0, j), p2(1, j));
        }
        sorted = distances;
        std::nth_element(sorted.begin(), sorted.begin() + m / 2, sorted.end());
        const float tolerance = std::max(kFloorPixels, kSpreadFactor * sorted[m / 2]);
        std::vector<int> narrowed;
        for (int i = 0; i < m; ++i)
            if (distances[i] < tolerance)
                narrowed.push_back(inliers[i]);
        // A not-a-number fit keeps nothing; the wide set is better than that.
        if (static_cast<int>(narrowed.size()) < fewest)
            return;
        kept.swap(narrowed);
    }
    CZMRArray<int> result(static_cast<int>(kept.size()));
    std::copy(kept.begin(), kept.end(), result.m_pData);
    inliers = std::move(result);
}
