#include "RANSACNarrow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Geometry.h"
#include "MatrixFun.h"

namespace {

// Good matches of a clean pair lie within a fraction of a pixel of their model;
// the search starts from a pixel and widens the tolerance once, to 2.5 times the
// median distance of what it keeps (a 2-D error beyond that is rarer than 1 in 50),
// so that scans reduced for their features, whose matches spread wider, keep theirs.
// It widens only once: on pictures of flat colour most matches join coarse features
// a pixel or a few off, and a tolerance widened again and again to their spread lets
// them outnumber the precise ones, bending a long sweep scan by scan.
constexpr float kTightPixels = 1.0f;
constexpr float kSpreadFactor = 2.5f;
constexpr int kSamples = 500;

// The exact model of a minimal sample; allocates nothing once model has its size.
void FitSample(CMatrix<float>& model, const CMatrix<float>& from, const CMatrix<float>& to, bool homography)
{
    if (homography)
        ComputeHomography(model, from, to);
    else
        ComputeSimilarity(model, from, to);
}

// Least squares through many matches.
void Fit(CMatrix<float>& model, const CMatrix<float>& from, const CMatrix<float>& to, bool homography)
{
    if (homography)
        ComputeHomography(model, from, to);
    else
        ComputeSimilarityAboutCentroids(model, from, to);
}

float SquaredDistance(const CMatrix<float>& model, float r, float c, float r2, float c2)
{
    float mappedRow, mappedCol;
    MapPoint(model, r, c, mappedRow, mappedCol);
    const float dr = mappedRow - r2, dc = mappedCol - c2;
    return dr * dr + dc * dc;
}

float Root(float distSq) { return static_cast<float>(std::sqrt(static_cast<double>(distSq))); }

float Distance(const CMatrix<float>& model, float r, float c, float r2, float c2)
{
    return Root(SquaredDistance(model, r, c, r2, c2));
}

// The chosen matches (indices into p1 and p2) as two point sets.
void Gather(CMatrix<float>& from, CMatrix<float>& to, const std::vector<int>& chosen, const CMatrix<float>& p1,
            const CMatrix<float>& p2)
{
    const int n = static_cast<int>(chosen.size());
    from.Create(2, n);
    to.Create(2, n);
    for (int i = 0; i < n; ++i) {
        from(0, i) = p1(0, chosen[i]), from(1, i) = p1(1, chosen[i]);
        to(0, i) = p2(0, chosen[i]), to(1, i) = p2(1, chosen[i]);
    }
}

// Whether two matches lie far enough apart in both scans to fix a similarity: the
// alignment may draw several matches of flat colour onto one corner, and two of them
// fit a model that shrinks the scan to that spot, which those matches fit exactly.
bool Spread(const CMatrix<float>& from, const CMatrix<float>& to)
{
    constexpr float kLeastApart = 8.0f;
    return std::hypot(from(0, 1) - from(0, 0), from(1, 1) - from(1, 0)) >= kLeastApart &&
           std::hypot(to(0, 1) - to(0, 0), to(1, 1) - to(1, 0)) >= kLeastApart;
}

class Narrowing {
public:
    Narrowing(const CZMRArray<int>& inliers, const CMatrix<float>& p1, const CMatrix<float>& p2, bool homography)
        : m_inliers(inliers), m_p1(p1), m_p2(p2), m_homography(homography), m_distances(inliers.m_nData)
    {
        for (int i = 0; i < inliers.m_nData; ++i) {
            const int j = inliers[i];
            m_rows1.push_back(p1(0, j));
            m_cols1.push_back(p1(1, j));
            m_rows2.push_back(p2(0, j));
            m_cols2.push_back(p2(1, j));
        }
    }

    // Distances of every inlier under the model; how many lie within tolerance.
    int Measure(const CMatrix<float>& model, float tolerance)
    {
        int within = 0;
        for (int i = 0; i < m_inliers.m_nData; ++i) {
            const int j = m_inliers[i];
            m_distances[i] = Distance(model, m_p1(0, j), m_p1(1, j), m_p2(0, j), m_p2(1, j));
            within += m_distances[i] < tolerance ? 1 : 0;
        }
        return within;
    }

    // How closely the inliers gather round a model: each within the tight tolerance
    // counts the more the nearer it lies, so that a model drawn towards a crowd of
    // near misses beside the precise matches scores below one through them.
    float Closeness(const CMatrix<float>& model)
    {
        static_assert(kTightPixels == 1.0f, "a squared distance of 1 or more is a distance of 1 or more");
        const int m = m_inliers.m_nData;
        float score = 0;
        int i = 0;
#if defined(__SSE2__)
        // Four inliers at once, each lane as MapPoint works; the few near ones are
        // scored one by one, in order.
        const float h[9] = {model(0, 0), model(0, 1), model(0, 2), model(1, 0), model(1, 1),
                            model(1, 2), model(2, 0), model(2, 1), model(2, 2)};
        for (; i + 4 <= m; i += 4) {
            const __m128 distSq = SquaredDistancesOfFour(h, i);
            const int near = _mm_movemask_ps(_mm_cmplt_ps(distSq, _mm_set1_ps(kTightPixels)));
            if (near == 0)
                continue;
            float lanes[4];
            _mm_storeu_ps(lanes, distSq);
            for (int lane = 0; lane < 4; ++lane)
                if ((near >> lane) & 1)
                    AddCloseness(score, lanes[lane]);
        }
#endif
        for (; i < m; ++i) {
            // Most inliers of a sampled model lie beyond the tolerance: no root for them.
            const float distSq = SquaredDistance(model, m_rows1[i], m_cols1[i], m_rows2[i], m_cols2[i]);
            if (distSq < kTightPixels)
                AddCloseness(score, distSq);
        }
        return score;
    }

    // The sampled model the inliers gather round most closely.
    bool TightestModel(CMatrix<float>& best, int sampleSize, std::mt19937& random)
    {
        const int m = m_inliers.m_nData;
        std::vector<int> sample(sampleSize);
        CMatrix<float> from, to, model;
        float bestScore = 0;
        for (int s = 0; s < kSamples; ++s) {
            for (int& index : sample)
                index = m_inliers[static_cast<int>(random() % static_cast<unsigned>(m))];
            Gather(from, to, sample, m_p1, m_p2);
            if (!m_homography && !Spread(from, to))
                continue;
            FitSample(model, from, to, m_homography);
            const float score = Closeness(model);
            if (score > bestScore) {
                bestScore = score;
                best = model;
            }
        }
        return bestScore > 0 && Measure(best, kTightPixels) >= sampleSize;
    }

    // Refits on the matches within the tight tolerance and widens it to their
    // spread; the matches within that, in increasing order.
    std::vector<int> Settle(CMatrix<float> model, int fewest)
    {
        std::vector<int> kept;
        std::vector<float> within;
        Measure(model, kTightPixels);
        for (int i = 0; i < m_inliers.m_nData; ++i)
            if (m_distances[i] < kTightPixels) {
                kept.push_back(m_inliers[i]);
                within.push_back(m_distances[i]);
            }
        if (static_cast<int>(kept.size()) < fewest)
            return {};
        std::nth_element(within.begin(), within.begin() + within.size() / 2, within.end());
        const float tolerance = std::max(kTightPixels, kSpreadFactor * within[within.size() / 2]);
        CMatrix<float> from, to;
        Gather(from, to, kept, m_p1, m_p2);
        Fit(model, from, to, m_homography);
        Measure(model, tolerance);
        kept.clear();
        for (int i = 0; i < m_inliers.m_nData; ++i)
            if (m_distances[i] < tolerance)
                kept.push_back(m_inliers[i]);
        return kept;
    }

private:
    static void AddCloseness(float& score, float distSq)
    {
        const float d = Root(distSq);
        if (d < kTightPixels)
            score += 1.0f - (d * d) / (kTightPixels * kTightPixels);
    }

#if defined(__SSE2__)
    __m128 SquaredDistancesOfFour(const float h[9], int i) const
    {
        const __m128 r = _mm_loadu_ps(m_rows1.data() + i), c = _mm_loadu_ps(m_cols1.data() + i);
        const auto affine = [&](int k) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(h[3 * k]), r), _mm_mul_ps(_mm_set1_ps(h[3 * k + 1]), c)),
                              _mm_set1_ps(h[3 * k + 2]));
        };
        const __m128 w = affine(2);
        const __m128 dr = _mm_sub_ps(_mm_div_ps(affine(0), w), _mm_loadu_ps(m_rows2.data() + i));
        const __m128 dc = _mm_sub_ps(_mm_div_ps(affine(1), w), _mm_loadu_ps(m_cols2.data() + i));
        return _mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dc, dc));
    }
#endif

    const CZMRArray<int>& m_inliers;
    const CMatrix<float>& m_p1;
    const CMatrix<float>& m_p2;
    bool m_homography;
    std::vector<float> m_distances;
    // The inliers' positions in both scans, in the inliers' order.
    std::vector<float> m_rows1, m_cols1, m_rows2, m_cols2;
};

}  // namespace

void NarrowInliers(CZMRArray<int>& inliers, const CMatrix<float>& p1, const CMatrix<float>& p2, bool homography,
                   std::mt19937& random)
{
    const int sampleSize = homography ? 4 : 2;
    const int fewest = 2 * sampleSize;
    if (inliers.m_nData < fewest)
        return;
    Narrowing narrowing(inliers, p1, p2, homography);
    CMatrix<float> model;
    if (!narrowing.TightestModel(model, sampleSize, random))
        return;
    // A not-a-number fit keeps nothing; the wide set is better than that.
    const std::vector<int> kept = narrowing.Settle(model, fewest);
    if (static_cast<int>(kept.size()) < fewest)
        return;
    CZMRArray<int> result(static_cast<int>(kept.size()));
    std::copy(kept.begin(), kept.end(), result.m_pData);
    inliers = std::move(result);
}
