/*
 * Checks the 3 x 3 transforms of Geometry.h, both those built from parameters and those estimated
 * from point matches. The estimators get matches made by pushing points through a known transform
 * with Apply, and must give that transform back. SpreadPoints draws the source points from one
 * seeded generator shared by all cases, so each case's points depend on the draws of the cases
 * before it. Death tests check that every estimator asserts matching column counts, and that the
 * similarity, translation-scale and affine fits assert their minimum point counts.
 */
#include "Geometry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../marray/MatrixTestSupport.h"
#include "ArrayFun.h"
#include "Matrixf.h"

namespace {

// The columns of the 2 x N point set taken through the 3 x 3 transform H.
CMatrix<float> Apply(const CMatrix<float>& H, const CMatrix<float>& points)
{
    return UnHom(H * Hom(points));
}

// n points over a 1000 x 1000 area, one in each cell of a grid, as the matches
// of an overlap spread out: random, but not nearly collinear.
CMatrix<float> SpreadPoints(int n, std::mt19937& rng)
{
    // side is the smallest whole number whose square reaches n; n = 7 gives side 3, so 9 cells
    // with the last two left empty.
    int side = 1;
    while (side * side < n)
        ++side;
    // For side 3 each cell is about 333.3 wide.
    const float cell = 1000.0f / static_cast<float>(side);
    // Each point stays in the middle 60% of its cell, so points in neighbouring cells are at least
    // 0.4 of a cell apart along the axis that differs.
    std::uniform_real_distribution<float> within(0.2f * cell, 0.8f * cell);
    CMatrix<float> points(2, n);
    for (int i = 0; i < n; ++i) {
        // Cells fill row by row, so point i takes column i % side and row i / side; for side 3, i
        // = 4 lands in the centre cell, x between about 400 and 600.
        points(0, i) = static_cast<float>(i % side) * cell + within(rng);
        points(1, i) = static_cast<float>(i / side) * cell + within(rng);
    }
    return points;
}

// ---- Transforms from parameters ----

TEST(Geometry, SimilarityFromParameters)
{
    // Angle 0 and scale 1 leave only the shift (5, -3) beside the identity.
    EXPECT_EQ(Values(MakeS(5, -3, 0, 1)), (std::vector<float>{1, 0, 5, 0, 1, -3, 0, 0, 1}));
    const float c = static_cast<float>(std::cos(0.5)), s = static_cast<float>(std::sin(0.5));
    // Scale 2 times the rotation [c s; -s c]; for 0.5 rad, c ≈ 0.878 and s ≈ 0.479, so the first
    // row is about (1.755, 0.959, 1).
    EXPECT_EQ(Values(MakeS(1, 2, 0.5f, 2)), (std::vector<float>{2 * c, 2 * s, 1, -2 * s, 2 * c, 2, 0, 0, 1}));

    struct Case {
        float tx, ty, theta, s;
    };
    // The cases cover a negative angle, a shrink to 0.25 and a blow-up by 30, so MakeSinv must
    // invert MakeS across that whole range.
    for (const Case& p : {Case{0, 0, 0, 1}, Case{5, -3, 0.5f, 2}, Case{-100, 40, -2.5f, 0.25f}, Case{7, 8, 3, 30}}) {
        SCOPED_TRACE(testing::Message() << p.tx << " " << p.ty << " " << p.theta << " " << p.s);
        EXPECT_TRUE(MatrixNear(MakeS(p.tx, p.ty, p.theta, p.s) * MakeSinv(p.tx, p.ty, p.theta, p.s), Identity(3),
                               1e-5f));
    }
}

TEST(Geometry, IntrinsicsAndTheirInverse)
{
    // The first argument fills both diagonal places and the other two fill the third column.
    EXPECT_EQ(Values(MakeK(500, 320, 240)), (std::vector<float>{500, 0, 320, 0, 500, 240, 0, 0, 1}));
    EXPECT_TRUE(MatrixNear(MakeK(500, 320, 240) * MakeKinv(500, 320, 240), Identity(3), 1e-6f));
}

// ---- Estimates from exact correspondences ----

TEST(Geometry, TranslationScaleExamples)
{
    const CMatrix<float> u0 = Mat<float>(2, 2, {0, 1, 0, 1});
    const CMatrix<float> u1 = Mat<float>(2, 2, {2, 4, 3, 5});
    // The columns are points: (0,0) and (1,1) go to (2,3) and (4,5), which are twice as far apart,
    // so the scale is 2 and the origin lands on the shift (2, 3).
    EXPECT_TRUE(MatrixNear(ComputeTranslationScale(u0, u1), Mat<float>(3, 3, {2, 0, 2, 0, 2, 3, 0, 0, 1}), 1e-5f));

    // Four corners of a box onto four corners of the output: scale and shift.
    const CMatrix<float> corners = Mat<float>(2, 4, {-1, 3, -1, 3, -2, -2, 6, 6});
    // Half scale and a shift of (10, 20), with no rotation, so the transform lies in the family
    // the translation-scale fit covers and must come back exactly.
    const CMatrix<float> H = Mat<float>(3, 3, {0.5f, 0, 10, 0, 0.5f, 20, 0, 0, 1});
    EXPECT_TRUE(MatrixNear(ComputeTranslationScale(corners, Apply(H, corners)), H, 1e-5f));
}

TEST(Geometry, SimilarityExample)
{
    const CMatrix<float> u0 = Mat<float>(2, 2, {0, 1, 0, 0});
    const CMatrix<float> u1 = Mat<float>(2, 2, {1, 1, 1, 2});
    // (0,0) and (1,0) go to (1,1) and (1,2): a unit step along x becomes one along y, which is a
    // quarter turn at scale 1 with the origin sent to (1,1).
    EXPECT_TRUE(MatrixNear(ComputeSimilarity(u0, u1), Mat<float>(3, 3, {0, -1, 1, 1, 0, 1, 0, 0, 1}), 1e-6f));
}

// Corners and centre of the 1000 x 1000 area the random points come from.
CMatrix<float> Probe()
{
    // Columns (0,0), (1000,0), (0,1000), (1000,1000) and (500,500).
    return Mat<float>(2, 5, {0, 1000, 0, 1000, 500, 0, 0, 1000, 1000, 500});
}

TEST(Geometry, EstimatorsRecoverKnownTransforms)
{
    // A fixed seed makes every run draw the same points.
    std::mt19937 rng(61);
    using Estimator = CMatrix<float> (*)(const CMatrix<float>&, const CMatrix<float>&);
    struct Case {
        const char* name;
        Estimator estimate;
        CMatrix<float> H;
        int nPoints;
    };
    const CMatrix<float> similarity = MakeS(40, -25, 0.3f, 1.2f);
    const CMatrix<float> affine = Mat<float>(3, 3, {1.1f, 0.2f, 30, -0.15f, 0.9f, -12, 0, 0, 1});
    // The nonzero terms in the last row make this projective and not affine.
    const CMatrix<float> homography = Mat<float>(3, 3, {1.05f, 0.1f, 12, -0.08f, 0.97f, -7, 2e-4f, -1e-4f, 1});
    // The minimal counts (2, 3 and 4 points) take the exact solves, and the larger counts take
    // least squares; the matches are exact, so both must recover the transform.
    const std::vector<Case> cases = {
        {"similarity, two points (exact solve)", ComputeSimilarity, similarity, 2},
        {"similarity, least squares", ComputeSimilarity, similarity, 7},
        {"affine, three points (exact solve)", ComputeAffine, affine, 3},
        {"affine, least squares", ComputeAffine, affine, 8},
        {"translation and scale, least squares", ComputeTranslationScale,
         Mat<float>(3, 3, {0.8f, 0, -5, 0, 0.8f, 9, 0, 0, 1}), 5},
        {"homography, four points", ComputeHomography, homography, 4},
        {"homography, five points", ComputeHomography, homography, 5},
        {"homography, twenty points", ComputeHomography, homography, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 20; ++trial) {
            const CMatrix<float> u0 = SpreadPoints(c.nPoints, rng);
            const CMatrix<float> H = c.estimate(u0, Apply(c.H, u0));
            // An ASSERT ends the whole test at the first non-finite estimate, since the
            // comparisons below would then be meaningless.
            ASSERT_TRUE(AllFinite(H));
            // The homography comes back as a multiple of the transform.
            EXPECT_TRUE(MatrixNear(H * (1 / H(2, 2)), c.H, 1e-2f)) << "trial " << trial;
            // Comparing where the two maps send the area's corners and centre checks the map
            // itself, including the corners where the last-row terms weigh most.
            EXPECT_TRUE(MatrixNear(Apply(H, Probe()), Apply(c.H, Probe()), 2e-2f)) << "trial " << trial;
        }
    }
}

TEST(Geometry, HomographyOfTheUnitSquare)
{
    // The unit square onto a quadrilateral, by a homography known in closed form.
    const CMatrix<float> square = Mat<float>(2, 4, {0, 1, 1, 0, 0, 0, 1, 1});
    // With last row (0.5, 0.25, 1), the corner (1,1) goes to (3, 3) / 1.75 ≈ (1.714, 1.714), and
    // (1,0) goes to (2, 0) / 1.5.
    const CMatrix<float> known = Mat<float>(3, 3, {2, 1, 0, 0, 3, 0, 0.5f, 0.25f, 1});
    const CMatrix<float> H = ComputeHomography(square, Apply(known, square));
    // Four matches fix a homography only up to scale, so H is divided by H(2,2) first.
    EXPECT_TRUE(MatrixNear(H * (1 / H(2, 2)), known, 1e-5f));
}

TEST(Geometry, InverseAffine)
{
    // Scale 2 with shift (4, 6) inverts to scale 0.5 with shift -(4, 6) / 2 = (-2, -3).
    EXPECT_TRUE(MatrixNear(InverseAffine(Mat<float>(3, 3, {2, 0, 4, 0, 2, 6, 0, 0, 1})),
                           Mat<float>(3, 3, {0.5f, 0, -2, 0, 0.5f, -3, 0, 0, 1}), 1e-7f));
    const CMatrix<float> affine = Mat<float>(3, 3, {1.1f, 0.2f, 30, -0.15f, 0.9f, -12, 0, 0, 1});
    EXPECT_TRUE(MatrixNear(affine * InverseAffine(affine), Identity(3), 1e-5f));
}

TEST(Geometry, DestinationFormsMayReuseAnInput)
{
    const CMatrix<float> u1 = Mat<float>(2, 2, {1, 1, 1, 2});
    CMatrix<float> H = Mat<float>(2, 2, {0, 1, 0, 0});
    // H is both the output and the source points: it starts as the two points of SimilarityExample
    // and must end as that example's 3 x 3 result.
    ComputeSimilarity(H, H, u1);
    EXPECT_TRUE(MatrixNear(H, Mat<float>(3, 3, {0, -1, 1, 1, 0, 1, 0, 0, 1}), 1e-6f));
}

TEST(GeometryDeathTest, EstimatorsCheckTheirPoints)
{
    // Only the column counts matter here: one, two or three points of two rows each.
    const CMatrix<float> one(2, 1), two(2, 2), three(2, 3);
    // Each death message must name the failed condition followed by this file text; the
    // parentheses are escaped because EXPECT_DEATH matches a regular expression.
    const char* const module = ", file common/stitch/lib/geometry/Geometry, line";
    // Two points against three: the counts differ, and u0's two points meet the minimum.
    EXPECT_DEATH(ComputeSimilarity(two, three), std::string("u1.nCols\\(\\) == nPoints") + module);
    // One point in each set: the counts match, so only the minimum of two can fail.
    EXPECT_DEATH(ComputeSimilarity(one, one), std::string("nPoints >= 2") + module);
    EXPECT_DEATH(ComputeTranslationScale(one, one), std::string("nPoints >= 2") + module);
    EXPECT_DEATH(ComputeTranslationScale(two, one), std::string("u1.nCols\\(\\) == nPoints") + module);
    // Two matching points are too few for an affine fit, which needs three.
    EXPECT_DEATH(ComputeAffine(two, two), std::string("nPoints >= 3") + module);
    EXPECT_DEATH(ComputeAffine(three, two), std::string("u1.nCols\\(\\) == nPoints") + module);
    EXPECT_DEATH(ComputeHomography(three, two), std::string("u1.nCols\\(\\) == nPoints") + module);
}

}  // namespace
