// The pieces a RANSAC sample is built from: the two-point similarity, the sample tests
// and the consistency and overlap counts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "Consistency.h"
#include "Linalg.h"
#include "PlaneTestSupport.h"
#include "SampleTests.h"
#include "Similarity.h"

namespace {

using namespace plane_test;

// a = s cos t, b = s sin t: scale 1.5, 30 degrees, translation (40, -25).
const CMatrix<float> kSimilarity = Matrix3({1.299038f, 0.75f, 40.0f, -0.75f, 1.299038f, -25.0f, 0, 0, 1});

TEST(SimilarityTest, TwoPointFitReproducesKnownSimilarity)
{
    const CMatrix<float> from = Points({{100, 200}, {300, 50}});
    CMatrix<float> to(2, 2);
    for (int c = 0; c < 2; ++c)
        Map(kSimilarity, from(0, c), from(1, c), to(0, c), to(1, c));

    const CMatrix<float> S = ComputeSimilarity(from, to, 1.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(S.m_pData[i], kSimilarity.m_pData[i], 1e-3f) << "element " << i;

    const CMatrix<float> S9 = ComputeSimilarity(from(0, 0), from(1, 0), to(0, 0), to(1, 0),
                                                from(0, 1), from(1, 1), to(0, 1), to(1, 1), 1.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(S9.m_pData[i], S.m_pData[i]);
}

TEST(SimilarityTest, TooClosePointsGiveIdentity)
{
    CMatrix<float> identity(3, 3);
    identity.eye();
    // First pair 0.5 apart in image 1, then second pair 0.5 apart in image 2.
    const CMatrix<float> close1 = ComputeSimilarity(Points({{10, 10}, {10, 10.5f}}), Points({{0, 0}, {50, 50}}), 1.0f);
    const CMatrix<float> close2 = ComputeSimilarity(Points({{0, 0}, {50, 50}}), Points({{10, 10}, {10.5f, 10}}), 1.0f);
    const CMatrix<float> same = ComputeSimilarity(Points({{3, 3}, {3, 3}}), Points({{1, 1}, {2, 2}}), 0.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(close1.m_pData[i], identity.m_pData[i]);
        EXPECT_EQ(close2.m_pData[i], identity.m_pData[i]);
        EXPECT_EQ(same.m_pData[i], identity.m_pData[i]);
    }
}

TEST(SimilarityTest, InverseUndoesSimilarityAndKeepsItsForm)
{
    const CMatrix<float> inverse = InvertSimilarity(kSimilarity);
    EXPECT_EQ(inverse(1, 1), inverse(0, 0));
    EXPECT_EQ(inverse(1, 0), -inverse(0, 1));
    EXPECT_EQ(inverse(2, 2), 1.0f);
    float r, c, back_r, back_c;
    Map(kSimilarity, 123.0f, -45.0f, r, c);
    Map(inverse, r, c, back_r, back_c);
    EXPECT_NEAR(back_r, 123.0f, 1e-3f);
    EXPECT_NEAR(back_c, -45.0f, 1e-3f);
}

TEST(SimilarityDeathTest, InverseRefusesProjectiveMatrix)
{
    const CMatrix<float> projective = Matrix3({1, 0, 0, 0, 1, 0, 0.001f, 0, 1});
    EXPECT_DEATH(InvertSimilarity(projective), "file common/stitch/lib/mmatch/RANSAC");
}

TEST(SampleTestsTest, DistancesOfPointSets)
{
    const CMatrix<float> triangle = Points({{0, 0}, {3, 4}, {0, 1}});
    EXPECT_FLOAT_EQ(FindMinDist(triangle), 1.0f);
    EXPECT_FLOAT_EQ(FindMaxDist(triangle), 5.0f);
    const CMatrix<float> single = Points({{7, 7}});
    EXPECT_EQ(FindMinDist(single), FLT_MAX);
    EXPECT_EQ(FindMaxDist(single), 0.0f);
    // Coinciding sample indices give the same point twice.
    EXPECT_EQ(FindMinDist(Points({{5, 6}, {5, 6}})), 0.0f);
}

TEST(SampleTestsTest, MinAngleOfPointSets)
{
    // Square: the smallest angle is between a side and the diagonal.
    EXPECT_NEAR(FindMinAngle(Points({{0, 0}, {10, 0}, {0, 10}, {10, 10}})), 45.0f, 1e-3f);
    // A thin triangle: about 5.71 degrees at the first point.
    EXPECT_NEAR(FindMinAngle(Points({{0, 0}, {100, 0}, {100, 10}})), 5.7106f, 1e-3f);
    // Three collinear points: 0.
    EXPECT_NEAR(FindMinAngle(Points({{0, 0}, {1, 1}, {2, 2}})), 0.0f, 1e-3f);
    // Two coincident points stop the search at once.
    EXPECT_EQ(FindMinAngle(Points({{4, 4}, {4, 4}, {9, 0}, {0, 9}})), 0.0f);
}

TEST(SampleTestsTest, CheckOrderingAcceptsOnlyConvexSameOrientation)
{
    // (0, 0), (rows, 0), (0, columns), (rows, columns) of a 100 x 200 image.
    EXPECT_TRUE(CheckOrdering(Points({{0, 0}, {100, 0}, {0, 200}, {100, 200}})));
    EXPECT_TRUE(CheckOrdering(Points({{10, 5}, {90, 20}, {0, 180}, {120, 210}})));
    EXPECT_FALSE(CheckOrdering(Points({{0, 0}, {-100, 0}, {0, 200}, {-100, 200}})));  // mirrored
    EXPECT_FALSE(CheckOrdering(Points({{0, 0}, {100, 200}, {0, 200}, {100, 0}})));   // folded
    EXPECT_FALSE(CheckOrdering(Points({{0, 0}, {100, 0}, {0, 200}, {20, 40}})));    // not convex
}

TEST(ConsistencyTest, EachErrorMeetsTheOtherImagesTolerance)
{
    // Image l is image k enlarged twice, so an error in image l is twice the matching
    // error in image k. With epsilon 0.1 image k (side 100) gives the tolerance 10 and
    // image l (side 1000) the tolerance 100.
    const CZMRArray<int> sizeK = Size(100, 80), sizeL = Size(1000, 800);
    const CMatrix<float> twice = Matrix3({2, 0, 0, 0, 2, 0, 0, 0, 1});
    const CMatrix<float> inverse = InvertSimilarity(twice);
    const CMatrix<float> p1 = Points({{50, 50}, {50, 50}, {50, 50}});
    const CMatrix<float> p2 = Points({{100, 105}, {100, 115}, {100, 130}});  // 5, 15, 30 off in image l
    CMatrix<float> p1h(3, 3), p2h(3, 3);
    for (int c = 0; c < 3; ++c) {
        p1h(0, c) = p1(0, c), p1h(1, c) = p1(1, c), p1h(2, c) = 1;
        p2h(0, c) = p2(0, c), p2h(1, c) = p2(1, c), p2h(2, c) = 1;
    }
    CZMRArray<int> flags(3);
    CMatrix<float> errors(2, 3), work1(3, 3), work2(3, 3);

    // Crossed: the image-l error (25, 225, 900) must stay below 10^2 = 100.
    EXPECT_EQ(ConsistentH(p1h, p2h, twice, inverse, sizeK, sizeL, 0.1f, flags, errors, work1, work2), 1);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_FLOAT_EQ(errors(0, 0), 25.0f);
    EXPECT_FLOAT_EQ(errors(1, 0), 6.25f);
    EXPECT_FLOAT_EQ(errors(0, 1), 225.0f);
    EXPECT_FLOAT_EQ(errors(1, 1), 0.0f);    // failed forward: the way back is not taken
    EXPECT_FLOAT_EQ(work1(1, 2), 100.0f);  // match 2 mapped into image l
    EXPECT_FLOAT_EQ(work2(1, 0), 52.5f);   // match 0 mapped back into image k

    // Own tolerances: 225 < 100^2 in image l and 56.25 < 10^2 in image k.
    EXPECT_EQ(ConsistentS(p1, p2, twice, sizeK, sizeL, 0.1f, flags, errors), 2);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 0);

    // A count to beat that the remaining matches cannot exceed stops the pass at once.
    EXPECT_EQ(ConsistentH(p1h, p2h, twice, inverse, sizeK, sizeL, 0.1f, flags, errors, work1, work2, 3), 0);
    EXPECT_EQ(ConsistentH(p1h, p2h, twice, inverse, sizeK, sizeL, 0.1f, flags, errors, work1, work2, 0), 1);
}

// The count that RANSAC's trials keep must be the full pass's count, stops included,
// for similarities and for perspective models.
TEST(ConsistencyTest, TheCountAloneAgreesWithTheFullPass)
{
    const CZMRArray<int> size1 = Size(600, 800), size2 = Size(500, 700);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> row(0.0f, 600.0f), col(0.0f, 800.0f), noise(-12.0f, 12.0f);
    const int m = 300;
    CMatrix<float> p1h(3, m), p2h(3, m);
    const CMatrix<float> truth = Matrix3({0.98f, 0.05f, -30.0f, -0.05f, 0.98f, 20.0f, 0, 0, 1});
    for (int i = 0; i < m; ++i) {
        p1h(0, i) = row(random), p1h(1, i) = col(random), p1h(2, i) = 1;
        const bool outlier = i % 3 == 0;
        p2h(0, i) = outlier ? row(random) : truth(0, 0) * p1h(0, i) + truth(0, 1) * p1h(1, i) + truth(0, 2) + noise(random);
        p2h(1, i) = outlier ? col(random) : truth(1, 0) * p1h(0, i) + truth(1, 1) * p1h(1, i) + truth(1, 2) + noise(random);
        p2h(2, i) = 1;
    }
    const CMatrix<float> projective = Matrix3({0.98f, 0.05f, -30.0f, -0.05f, 0.98f, 20.0f, 2e-5f, -1e-5f, 1});
    for (const CMatrix<float>* model : {&truth, &projective}) {
        const CMatrix<float> inverse = Inverse(*model);
        CZMRArray<int> flags(m);
        CMatrix<float> errors(2, m), work1(3, m), work2(3, m);
        for (float epsilon : {0.005f, 0.01f, 0.03f}) {
            const int all = ConsistentH(p1h, p2h, *model, inverse, size1, size2, epsilon, flags, errors, work1, work2);
            EXPECT_GT(all, 0);
            EXPECT_EQ(CountConsistentH(p1h, p2h, *model, inverse, size1, size2, epsilon, -1), all) << epsilon;
            for (int toBeat : {0, all / 2, all - 1, all, all + 5, m}) {
                const int full = ConsistentH(p1h, p2h, *model, inverse, size1, size2, epsilon, flags, errors, work1,
                                             work2, toBeat);
                EXPECT_EQ(CountConsistentH(p1h, p2h, *model, inverse, size1, size2, epsilon, toBeat), full)
                    << epsilon << " to beat " << toBeat;
                EXPECT_EQ(full > toBeat, all > toBeat);
            }
        }
    }
}

TEST(ConsistencyTest, OverlapNeedsBothPositionsStrictlyInside)
{
    const CZMRArray<int> size1 = Size(100, 200), size2 = Size(100, 200);
    // Shift down by 50 rows: image k rows above 50 land outside image l.
    const CMatrix<float> shift = Matrix3({1, 0, 50, 0, 1, 0, 0, 0, 1});
    const CMatrix<float> p1 = Points({{10, 10}, {49, 10}, {50, 0}, {20, 199}, {60, 10}});
    const CMatrix<float> p2 = Points({{60, 10}, {99, 10}, {100, 0}, {70, 199}, {5, 10}});
    // Match 0 and 1 inside; 2 on the bottom/left edge; 3 fine; 4 lands at row 110.
    EXPECT_EQ(ComputeNOverlapS(p1, p2, 5, shift, size1, size2), 3);
    EXPECT_EQ(ComputeNOverlapH(p1, p2, 5, shift, size1, size2), 3);
    // Only the first m matches count.
    EXPECT_EQ(ComputeNOverlapS(p1, p2, 2, shift, size1, size2), 2);
}

TEST(ConsistencyDeathTest, OverlapOfSimilarityRefusesOtherModels)
{
    const CMatrix<float> affine = Matrix3({1, 0.2f, 0, 0, 1, 0, 0, 0, 1});
    const CMatrix<float> p = Points({{1, 1}});
    EXPECT_DEATH(ComputeNOverlapS(p, p, 1, affine, Size(10, 10), Size(10, 10)),
                 "Assertion failed: S\\(1, 0\\) == -S\\(0, 1\\), file common/stitch/lib/mmatch/RANSAC");
}

}  // namespace
