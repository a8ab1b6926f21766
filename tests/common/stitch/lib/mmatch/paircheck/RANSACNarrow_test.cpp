// Narrowing an accepted pair's inliers to the matches of one tight model.

#include "RANSACNarrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Geometry.h"

namespace {

constexpr float kPi = 3.14159265f;

// Matches of a pair moved by a known turn and shift: `precise` of them within a
// fraction of a pixel of it, `nearMisses` from `nearest` to `farthest` pixels off,
// all to one side, as coarse features matched to a neighbouring one fall on a
// picture of flat colour.
struct NarrowFixture {
    CMatrix<float> p1, p2;
    float angle = 0.02f, shiftRow = 12.0f, shiftCol = -640.0f;

    NarrowFixture(int precise, int nearMisses, float nearest, float farthest, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(50.0f, 950.0f), radius(nearest, farthest),
            side(-kPi / 4, kPi / 4);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        const int n = precise + nearMisses;
        p1.Create(2, n);
        p2.Create(2, n);
        for (int i = 0; i < n; ++i) {
            p1(0, i) = position(random), p1(1, i) = position(random);
            float r, c;
            Truth(p1(0, i), p1(1, i), r, c);
            if (i < precise) {
                p2(0, i) = r + noise(random), p2(1, i) = c + noise(random);
            } else {
                const float d = radius(random), a = side(random);
                p2(0, i) = r + d * std::cos(a), p2(1, i) = c + d * std::sin(a);
            }
        }
    }
    void Truth(float r, float c, float& r2, float& c2) const
    {
        r2 = std::cos(angle) * r - std::sin(angle) * c + shiftRow;
        c2 = std::sin(angle) * r + std::cos(angle) * c + shiftCol;
    }
    // How far a least-squares fit through the kept matches puts the points' centre.
    float FitError(const CZMRArray<int>& kept) const
    {
        const int n = kept.m_nData;
        CMatrix<float> from(2, n), to(2, n);
        float meanR = 0, meanC = 0;
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < 2; ++d) {
                from(d, i) = p1(d, kept[i]);
                to(d, i) = p2(d, kept[i]);
            }
        for (int i = 0; i < p1.nCols(); ++i)
            meanR += p1(0, i) / p1.nCols(), meanC += p1(1, i) / p1.nCols();
        CMatrix<float> fit;
        ComputeSimilarityAboutCentroids(fit, from, to);
        float r, c;
        Truth(meanR, meanC, r, c);
        return std::hypot(fit(0, 0) * meanR + fit(0, 1) * meanC + fit(0, 2) - r,
                          fit(1, 0) * meanR + fit(1, 1) * meanC + fit(1, 2) - c);
    }
};

CZMRArray<int> All(int n)
{
    CZMRArray<int> all(n);
    for (int i = 0; i < n; ++i)
        all[i] = i;
    return all;
}

TEST(NarrowInliers, KeepsThePreciseMatchesWhenNearMissesOutnumberThem)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const NarrowFixture pair(25, 75, 1.0f, 6.0f, seed);
        CZMRArray<int> inliers = All(pair.p1.nCols());
        ASSERT_GT(pair.FitError(inliers), 1.0f) << "the near misses must pull a fit through all of them";
        std::mt19937 random(seed);
        NarrowInliers(inliers, pair.p1, pair.p2, false, random);
        int precise = 0;
        for (int i = 0; i < inliers.m_nData; ++i)
            precise += inliers[i] < 25 ? 1 : 0;
        EXPECT_GE(precise, 20) << "seed " << seed;
        EXPECT_LT(pair.FitError(inliers), 0.5f) << "seed " << seed << ": " << inliers.m_nData << " kept";
        for (int i = 1; i < inliers.m_nData; ++i)
            ASSERT_LT(inliers[i - 1], inliers[i]);
    }
}

TEST(NarrowInliers, KeepsAWiderSpreadOfMatchesFromReducedScans)
{
    // Matches of a scan halved for its features: all true, spread over a pixel or so.
    NarrowFixture pair(60, 0, 0, 0, 7);
    std::mt19937 noise(8);
    std::normal_distribution<float> wider(0.0f, 0.6f);
    for (int i = 0; i < pair.p2.nCols(); ++i)
        pair.p2(0, i) += wider(noise), pair.p2(1, i) += wider(noise);
    CZMRArray<int> inliers = All(pair.p1.nCols());
    std::mt19937 random(9);
    NarrowInliers(inliers, pair.p1, pair.p2, false, random);
    EXPECT_GE(inliers.m_nData, 45);
    EXPECT_LT(pair.FitError(inliers), 0.3f);
}

TEST(NarrowInliers, LeavesTooFewMatchesAsTheyAre)
{
    const NarrowFixture pair(3, 0, 0, 0, 5);
    CZMRArray<int> inliers = All(3);
    std::mt19937 random(1);
    NarrowInliers(inliers, pair.p1, pair.p2, false, random);
    EXPECT_EQ(inliers.m_nData, 3);
}

}  // namespace

namespace {

TEST(NarrowInliers, MatchesDrawnOntoOneSpotFixNoModel)
{
    // 30 true matches a little spread, and 40 whose points in the second scan the
    // alignment drew onto one corner: any two of those fit exactly a model that shrinks
    // the scan to that spot.
    NarrowFixture pair(70, 0, 0, 0, 11);
    std::mt19937 noise(12);
    std::normal_distribution<float> spread(0.0f, 0.4f);
    for (int i = 0; i < 30; ++i)
        pair.p2(0, i) += spread(noise), pair.p2(1, i) += spread(noise);
    for (int i = 30; i < 70; ++i)
        pair.p2(0, i) = 400.0f, pair.p2(1, i) = -200.0f;
    CZMRArray<int> inliers = All(70);
    std::mt19937 random(13);
    NarrowInliers(inliers, pair.p1, pair.p2, false, random);
    for (int i = 0; i < inliers.m_nData; ++i)
        EXPECT_LT(inliers[i], 30);
    EXPECT_GE(inliers.m_nData, 20);
    EXPECT_LT(pair.FitError(inliers), 0.5f);
}

}  // namespace
