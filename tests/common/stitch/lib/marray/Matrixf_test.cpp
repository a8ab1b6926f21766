/*
 * Tests for the Matrixf functions: homogeneous coordinates, unit and line normalisation, the focal
 * matrix K, the axis rotations, the cross-product matrix, the VectorRotation and RotationVector
 * pair, RotationBetweenVectors, and the shape assertions. Most functions come in two forms, one
 * returning a new matrix and one writing into a destination, and the destination may be the
 * source. Random trials use fixed seeds and the generators from MatrixTestSupport, so any failure
 * reproduces.
 */
#include "Matrixf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ArrayFun.h"
#include "MatrixTestSupport.h"

namespace {

// A quarter turn in float.
constexpr float kHalfPi = 1.5707963f;
// Pi in double, cast to float where a rotation is built.
constexpr double kPi = 3.141592653589793;

// A single orthonormal column of length 3 is a unit vector, drawn from normal samples and then
// normalised.
CMatrix<float> RandomUnitVector(std::mt19937& rng)
{
    return RandomOrthonormal(3, 1, rng);
}

// ---- Homogeneous coordinates ----

TEST(Matrixf, HomAndUnHom)
{
    const CMatrix<float> M = Mat<float>(2, 2, {1, 2, 3, 4});
    // Hom appends a row of ones: a 2 x 2 becomes 3 x 2, flat {1, 2, 3, 4, 1, 1}.
    EXPECT_EQ(Dims(Hom(M)), (std::vector<int>{3, 2}));
    EXPECT_EQ(Values(Hom(M)), (std::vector<float>{1, 2, 3, 4, 1, 1}));
    // (2, 4, 2) divided by its last element 2 is (1, 2, 1), and the last row is dropped.
    EXPECT_EQ(Values(UnHom(Column({2, 4, 2}))), (std::vector<float>{1, 2}));
    EXPECT_EQ(Dims(UnHom(Column({2, 4, 2}))), (std::vector<int>{2, 1}));

    // Point sets of several columns, each divided by its own last element.
    const CMatrix<float> points = Mat<float>(3, 3, {2, 3, -4, 4, 6, 8, 2, 3, -2});
    // The columns (2, 4, 2), (3, 6, 3) and (-4, 8, -2) become (1, 2), (1, 2) and (2, -4); read row
    // by row, that is 1, 1, 2 then 2, 2, -4.
    EXPECT_EQ(Values(UnHom(points)), (std::vector<float>{1, 1, 2, 2, 2, -4}));
    // Tolerance 0: dividing by the appended ones is exact.
    EXPECT_TRUE(MatrixNear(UnHom(Hom(M)), M, 0));
}

TEST(Matrixf, DestinationMayBeTheSource)
{
    CMatrix<float> M = Mat<float>(2, 2, {1, 2, 3, 4});
    // The in-place form changes the shape of M, from 2 x 2 to 3 x 2 and back.
    Hom(M, M);
    EXPECT_EQ(Values(M), (std::vector<float>{1, 2, 3, 4, 1, 1}));
    UnHom(M, M);
    EXPECT_EQ(Values(M), (std::vector<float>{1, 2, 3, 4}));
}

TEST(Matrixf, NormaliseHomSetsTheLastRowToOne)
{
    CMatrix<float> M = Column({2, 4, 2});
    NormaliseHomInPlace(M);
    EXPECT_EQ(Values(M), (std::vector<float>{1, 2, 1}));

    // The divisor is read before the column changes, in every column.
    const CMatrix<float> points = Mat<float>(3, 2, {3, 1, 6, 1, 3, 0.5f});
    const CMatrix<float> normalised = NormaliseHom(points);
    EXPECT_EQ(Values(normalised), (std::vector<float>{1, 2, 2, 2, 1, 1}));
    // The returning form leaves its argument untouched.
    EXPECT_EQ(points(2, 1), 0.5f);

    // The last element is set, not divided: exactly 1 even where w / w is not.
    CMatrix<float> odd = Column({1, 1, 0.1f});
    NormaliseHomInPlace(odd);
    EXPECT_EQ(odd(2, 0), 1.0f);

    // With w = 0 nothing guards the division, so the result is not finite.
    CMatrix<float> zero = Column({1, 2, 0});
    NormaliseHomInPlace(zero);
    EXPECT_FALSE(AllFinite(zero));
}

TEST(Matrixf, UnitAndLineNormalisation)
{
    // Each column is scaled to unit length: (3, 4) / 5 = (0.6, 0.8) and (0, -2) / 2 = (0, -1).
    const CMatrix<float> unit = NormaliseUnit(Mat<float>(2, 2, {3, 0, 4, -2}));
    EXPECT_TRUE(MatrixNear(unit, Mat<float>(2, 2, {0.6f, 0, 0.8f, -1}), 1e-7f));

    // Each 3-vector is divided by the length of its first two entries: (3, 4, 10) / 5 = (0.6, 0.8,
    // 2) and (0, 2, 5) / 2 = (0, 1, 2.5).
    const CMatrix<float> lines = NormaliseLine(Mat<float>(3, 2, {3, 0, 4, 2, 10, 5}));
    EXPECT_TRUE(MatrixNear(lines, Mat<float>(3, 2, {0.6f, 0, 0.8f, 1, 2, 2.5f}), 1e-6f));

    CMatrix<float> same = Column({3, 4, 10});
    NormaliseLine(same, same);
    EXPECT_TRUE(MatrixNear(same, Column({0.6f, 0.8f, 2}), 1e-6f));
    // A zero vector has zero length, and dividing by it leaves non-finite values.
    EXPECT_FALSE(AllFinite(NormaliseUnit(Column({0, 0}))));
}

// ---- Focal matrix and rotations ----

TEST(Matrixf, FocalMatrix)
{
    // K(f) is diag(f, f, 1), row-major.
    EXPECT_EQ(Values(K(500)), (std::vector<float>{500, 0, 0, 0, 500, 0, 0, 0, 1}));
}

TEST(Matrixf, AxisRotationsTurnTheRightWay)
{
    struct Case {
        const char* name;
        CMatrix<float> R;
        CMatrix<float> from, to;
    };
    // Each quarter turn carries one axis onto the next: Rz takes x to y, Rx takes y to z, Ry takes
    // z to x; a turn about y leaves y fixed.
    const std::vector<Case> cases = {
        {"Rz", Rz(kHalfPi), Column({1, 0, 0}), Column({0, 1, 0})},
        {"Rx", Rx(kHalfPi), Column({0, 1, 0}), Column({0, 0, 1})},
        {"Ry", Ry(kHalfPi), Column({0, 0, 1}), Column({1, 0, 0})},
        {"Ry keeps y", Ry(0.7f), Column({0, 1, 0}), Column({0, 1, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.R * c.from, c.to, 1e-7f));
    }
    // Sign layout of the sines, off the quarter turn.
    const float s = static_cast<float>(std::sin(0.3)), co = static_cast<float>(std::cos(0.3));
    // Compared exactly, not within a tolerance, so the sign and place of every sine are pinned.
    EXPECT_EQ(Values(Rx(0.3f)), (std::vector<float>{1, 0, 0, 0, co, -s, 0, s, co}));
    EXPECT_EQ(Values(Ry(0.3f)), (std::vector<float>{co, 0, s, 0, 1, 0, -s, 0, co}));
    EXPECT_EQ(Values(Rz(0.3f)), (std::vector<float>{co, -s, 0, s, co, 0, 0, 0, 1}));
}

TEST(Matrixf, CrossMatrixActsAsTheCrossProduct)
{
    const CMatrix<float> v = Column({1, -2, 3});
    // For v = (x, y, z) = (1, -2, 3), the rows are (0, -z, y), (z, 0, -x) and (-y, x, 0), which
    // gives this flat list.
    EXPECT_EQ(Values(CrossMatrix(v)), (std::vector<float>{0, -3, -2, 3, 0, -1, 2, 1, 0}));
    const CMatrix<float> w = Column({0.5f, 4, -1});
    // Multiplying by the cross matrix must reproduce Cross exactly, element for element.
    EXPECT_EQ(Values(CrossMatrix(v) * w), Values(Cross(v, w)));
}

TEST(Matrixf, VectorRotation)
{
    // A rotation vector gives the rotation about its direction by its length, so (0, 0, pi/2) is
    // Rz(pi/2).
    EXPECT_TRUE(MatrixNear(VectorRotation(Column({0, 0, kHalfPi})), Rz(kHalfPi), 1e-7f));
    EXPECT_TRUE(MatrixNear(VectorRotation(Column({0.4f, 0, 0})), Rx(0.4f), 1e-7f));
    EXPECT_TRUE(MatrixNear(VectorRotation(Column({0, -0.4f, 0})), Ry(-0.4f), 1e-7f));
    // The zero vector gives exactly the identity, with no division by a zero angle showing up as
    // NaN.
    EXPECT_EQ(Values(VectorRotation(Column({0, 0, 0}))), Values(Identity(3)));

    CMatrix<float> theta = Column({0, 0, kHalfPi});
    VectorRotation(theta, theta);
    EXPECT_TRUE(MatrixNear(theta, Rz(kHalfPi), 1e-7f));
}

TEST(Matrixf, RotationVectorExamples)
{
    EXPECT_TRUE(MatrixNear(RotationVector(VectorRotation(Column({0, 0, 1}))), Column({0, 0, 1}), 1e-6f));
    EXPECT_EQ(Values(RotationVector(Identity(3))), (std::vector<float>{0, 0, 0}));

    // Rounding can put the trace a hair above 3: still no rotation, not NaN.
    CMatrix<float> nearlyIdentity = Identity(3);
    // The trace here is about 3.0000002, so the cosine of the angle, (trace - 1) / 2, is a little
    // above 1.
    nearlyIdentity(0, 0) = 1.0000001f;
    nearlyIdentity(1, 1) = 1.0000001f;
    EXPECT_EQ(Values(RotationVector(nearlyIdentity)), (std::vector<float>{0, 0, 0}));
}

TEST(Matrixf, RandomAxisAngleRotationsRoundTrip)
{
    std::mt19937 rng(41);
    // The angles stay clear of 0 and stop at 3.1, short of pi, where the axis is hard to recover;
    // half turns have their own test.
    std::uniform_real_distribution<float> angle(0.001f, 3.1f);
    for (int trial = 0; trial < 200; ++trial) {
        const CMatrix<float> theta = RandomUnitVector(rng) * angle(rng);
        const CMatrix<float> R = VectorRotation(theta);
        // ASSERT stops the trial if R is not orthonormal, before the round trip is checked against
        // it.
        ASSERT_TRUE(MatrixNear(Transpose(R) * R, Identity(3), 1e-6f));
        EXPECT_TRUE(MatrixNear(RotationVector(R), theta, 1e-4f)) << "trial " << trial;
    }
}

TEST(Matrixf, RotationVectorOfHalfTurns)
{
    // At pi the antisymmetric part vanishes; the axis has to come from the
    // symmetric part, or a half turn would read as no rotation at all.
    for (const CMatrix<float>& axis : {Column({0, 0, 1}), Column({1, 0, 0}), Column({0, 0.6f, -0.8f})}) {
        const CMatrix<float> R = VectorRotation(axis * static_cast<float>(kPi));
        const CMatrix<float> v = RotationVector(R);
        // At pi the axis and its negative give the same rotation, so v is checked by its length
        // and by rebuilding R, not against the axis itself.
        EXPECT_NEAR(Norm(v), kPi, 1e-6);
        EXPECT_TRUE(MatrixNear(VectorRotation(v), R, 1e-6f));
    }

    // Just short of pi the antisymmetric part is mostly rounding noise.
    std::mt19937 rng(47);
    for (int trial = 0; trial < 100; ++trial) {
        // 2e-5 below pi, close enough that the antisymmetric part is mostly rounding noise.
        const float angle = static_cast<float>(kPi) - 2e-5f;
        const CMatrix<float> theta = RandomUnitVector(rng) * angle;
        EXPECT_TRUE(MatrixNear(RotationVector(VectorRotation(theta)), theta, 1e-4f)) << "trial " << trial;
    }
}

TEST(Matrixf, RotationBetweenOppositeVectorsIsAHalfTurn)
{
    std::mt19937 rng(53);
    std::vector<CMatrix<float>> directions = {Column({1, 0, 0}), Column({0, 0, -1})};
    for (int i = 0; i < 20; ++i)
        directions.push_back(RandomUnitVector(rng));
    for (const CMatrix<float>& a : directions) {
        // Any half turn about an axis normal to a maps a to -a, so only R * a and orthonormality
        // are checked, not which axis was chosen.
        const CMatrix<float> b = a * -1.0f;
        const CMatrix<float> R = RotationBetweenVectors(a, b);
        EXPECT_TRUE(MatrixNear(R * a, b, 1e-6f));
        EXPECT_TRUE(MatrixNear(Transpose(R) * R, Identity(3), 1e-6f));
    }
}

TEST(Matrixf, RotationBetweenVectors)
{
    EXPECT_TRUE(MatrixNear(RotationBetweenVectors(Column({1, 0, 0}), Column({0, 1, 0})), Rz(kHalfPi), 1e-7f));
    // Equal vectors give exactly the identity.
    EXPECT_EQ(Values(RotationBetweenVectors(Column({0, 1, 0}), Column({0, 1, 0}))), Values(Identity(3)));

    std::mt19937 rng(43);
    for (int trial = 0; trial < 100; ++trial) {
        const CMatrix<float> a = RandomUnitVector(rng);
        const CMatrix<float> b = RandomUnitVector(rng);
        const CMatrix<float> R = RotationBetweenVectors(a, b);
        EXPECT_TRUE(MatrixNear(R * a, b, 1e-5f)) << "trial " << trial;
        // The smallest such rotation: its axis is normal to both.
        EXPECT_NEAR(Dot(RotationVector(R), a), 0, 1e-5f);
    }
}

TEST(MatrixfDeathTest, ShapeAssertions)
{
    // Each message must match the assertion text, including the tested expression and the source
    // path prefix, so rewording an assert or moving the file breaks these.
    EXPECT_DEATH(NormaliseLine(CMatrix<float>(2, 1)),
                 "Assertion failed: M1.nRows\\(\\) == 3, file common/stitch/lib/marray/Matrixf, line");
    EXPECT_DEATH(CrossMatrix(CMatrix<float>(2, 1)),
                 "Assertion failed: thetaHat.nRows\\(\\) == 3, file common/stitch/lib/marray/Matrixf, line");
    EXPECT_DEATH(CrossMatrix(CMatrix<float>(3, 2)),
                 "Assertion failed: thetaHat.nCols\\(\\) == 1, file common/stitch/lib/marray/Matrixf, line");
    EXPECT_DEATH(VectorRotation(CMatrix<float>(1, 3)),
                 "Assertion failed: theta.nRows\\(\\) == 3, file common/stitch/lib/marray/Matrixf, line");
    EXPECT_DEATH(VectorRotation(CMatrix<float>(3, 3)),
                 "Assertion failed: theta.nCols\\(\\) == 1, file common/stitch/lib/marray/Matrixf, line");
}

}  // namespace
