/*
 * Checks the free projection functions. Each forward function turns a 3-D ray into two angle
 * coordinates, and each inverse turns them back into a direction. The matrix forms apply the same
 * mapping column by column to a CMatrix. Expected values cover the edge cases near zero and
 * straight behind the camera, a zero ray that must throw, and lookup of projection kinds by exact
 * name.
 */
#include "Projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EngineError.h"

namespace {

constexpr float kPi = 3.14159265f;

using Forward = void (*)(float*, const float*);
using Inverse = void (*)(float*, const float*);

struct AngleCase {
    const char* name;
    Forward forward;
    float ray[3];
    float angles[2];
};

// Expected angles worked out by hand from the geometry of each projection.
const AngleCase kAngleCases[] = {
    {"spherical 45 degrees right", SphericalPoint, {1, 0, 1}, {kPi / 4, 0}},
    {"spherical 45 degrees down", SphericalPoint, {0, 1, 1}, {0, kPi / 4}},
    {"spherical left", SphericalPoint, {-1, 0, 0}, {-kPi / 2, 0}},
    {"spherical straight back takes +pi", SphericalPoint, {0, 0, -1}, {kPi, 0}},
    {"spherical length does not matter", SphericalPoint, {0, 0, 7}, {0, 0}},
    {"spherical small angle keeps its size", SphericalPoint, {2e-4f, 0, 1}, {2e-4f, 0}},
    {"cylindrical small angle keeps its size", CylindricalPoint, {-2e-4f, 0, 1}, {-2e-4f, 0}},
    {"fisheye small angle keeps its size", FisheyePoint, {0, 2e-4f, 1}, {0, 2e-4f}},
    {"cylindrical height on unit cylinder", CylindricalPoint, {0, 2, 1}, {0, 2}},
    {"cylindrical left of axis", CylindricalPoint, {-1, 0.5f, 0}, {-kPi / 2, 0.5f}},
    {"fisheye 90 degrees", FisheyePoint, {1, 0, 0}, {kPi / 2, 0}},
    {"fisheye 60 degrees", FisheyePoint, {0, std::sqrt(3.0f), 1}, {0, kPi / 3}},
    {"fisheye on axis is the centre", FisheyePoint, {0, 0, 5}, {0, 0}},
    {"fisheye near the back axis", FisheyePoint, {0, 0.1f, -1}, {0, kPi - 0.09966865f}},
    {"fisheye exactly behind", FisheyePoint, {0, 0, -1}, {kPi, 0}},
    {"fisheyer 90 degrees", FisheyerPoint, {-1, 0, 0}, {-kPi / 2, 0}},
    {"fisheyer 60 degrees", FisheyerPoint, {std::sqrt(3.0f), 0, 1}, {kPi / 4, 0}},
    {"fisheyer on axis is the centre", FisheyerPoint, {0, 0, 2}, {0, 0}},
    {"fisheyer near the back axis", FisheyerPoint, {0.1f, 0, -1}, {3.1337970f, 0}},
};

TEST(ProjectionTest, RaysGiveTheirAngles)
{
    for (const AngleCase& c : kAngleCases) {
        SCOPED_TRACE(c.name);
        // The output starts at -99, so a function that leaves an angle unwritten fails the check.
        float angles[2] = {-99, -99};
        c.forward(angles, c.ray);
        EXPECT_NEAR(angles[0], c.angles[0], 1e-6f);
        EXPECT_NEAR(angles[1], c.angles[1], 1e-6f);
    }
}

struct RoundTripCase {
    const char* name;
    Forward forward;
    Inverse inverse;
    // Chooses the length check: unit length for the spherical and fisheye kinds, and x² + z² = 1
    // for the cylinder, where y carries the height.
    bool unitRays;  // the cylinder gives points on the unit cylinder instead
};

const RoundTripCase kRoundTrips[] = {
    {"spherical", SphericalPoint, SphericalInvPoint, true},
    {"cylindrical", CylindricalPoint, CylindricalInvPoint, false},
    {"fisheye", FisheyePoint, FisheyeInvPoint, true},
    {"fisheyer", FisheyerPoint, FisheyerInvPoint, true},
};

// Rays of mixed lengths, including ones on the x axis and ones with negative z, behind the camera.
const float kRays[][3] = {
    {0, 0, 1}, {0.3f, -0.2f, 1}, {-2, 1, 0.5f}, {1, 0, 0}, {0.5f, 0.5f, -1}, {-0.1f, -3, 2}, {4, 0, -0.2f},
};

TEST(ProjectionTest, InverseGivesBackTheDirection)
{
    for (const RoundTripCase& c : kRoundTrips) {
        for (const auto& ray : kRays) {
            SCOPED_TRACE(std::string(c.name) + " ray " + std::to_string(ray[0]) + " " +
                         std::to_string(ray[1]) + " " + std::to_string(ray[2]));
            float angles[2], back[3];
            c.forward(angles, ray);
            c.inverse(back, angles);
            const float length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
            const float backLength = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
            if (c.unitRays)
                EXPECT_NEAR(backLength, 1.0f, 1e-5f);
            else  // on the unit cylinder
                EXPECT_NEAR(back[0] * back[0] + back[2] * back[2], 1.0f, 1e-5f);
            // Both directions are normalised before comparing, because the forward function
            // ignores ray length and the inverse returns a length of its own.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back[k] / backLength, ray[k] / length, 1e-4f);
        }
    }
}

TEST(ProjectionTest, FisheyeCentreGivesTheOpticalAxis)
{
    const float centre[2] = {0, 0};
    for (Inverse inverse : {FisheyeInvPoint, FisheyerInvPoint}) {
        float ray[3] = {-9, -9, -9};
        // Exact equality is required: the centre must map to the unit optical axis with no
        // rounding.
        inverse(ray, centre);
        EXPECT_EQ(ray[0], 0.0f);
        EXPECT_EQ(ray[1], 0.0f);
        EXPECT_EQ(ray[2], 1.0f);
    }
}

TEST(ProjectionTest, SphericalRefusesAZeroRay)
{
    const float zero[3] = {0, 0, 0};
    float angles[2];
    testing::internal::CaptureStderr();
    EXPECT_THROW(SphericalPoint(angles, zero), CEngineError);
    // A zero ray gives NaN angles, and the function logs a message and throws instead of returning
    // them.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "theta or phi = nan\n");
}

TEST(ProjectionTest, MatrixFormsWorkColumnByColumn)
{
    CMatrix<float> rays(3, 3);
    const float columns[3][3] = {{1, 0, 1}, {0, 1, 1}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r)
            rays(r, i) = columns[i][r];

    CMatrix<float> angles;
    // The columns (1,0,1), (0,1,1) and (0,0,-1) give (pi/4,0), (0,pi/4) and (pi,0), matching the
    // single-point cases.
    Spherical(angles, rays);
    ASSERT_EQ(angles.nRows(), 2);
    ASSERT_EQ(angles.nCols(), 3);
    EXPECT_NEAR(angles(0, 0), kPi / 4, 1e-6f);
    EXPECT_NEAR(angles(1, 1), kPi / 4, 1e-6f);
    EXPECT_NEAR(angles(0, 2), kPi, 1e-6f);

    CMatrix<float> back;
    SphericalInv(back, angles);
    ASSERT_EQ(back.nRows(), 3);
    ASSERT_EQ(back.nCols(), 3);
    EXPECT_NEAR(back(0, 0), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(back(2, 2), -1.0f, 1e-6f);

    // A zero ray among others still stops the spherical form.
    rays(0, 1) = rays(1, 1) = rays(2, 1) = 0;
    testing::internal::CaptureStderr();
    EXPECT_THROW(Spherical(angles, rays), CEngineError);
    testing::internal::GetCapturedStderr();
}

TEST(ProjectionTest, MatrixFormsRejectPointsOfTheWrongSize)
{
    CMatrix<float> twoRows(2, 4), out;
    // Two rows cannot hold rays, so Fisheye throws; an empty input gives an empty result without
    // throwing.
    EXPECT_THROW(Fisheye(out, twoRows), CEngineError);
    CMatrix<float> empty;
    Cylindrical(out, empty);
    EXPECT_EQ(out.nData(), 0);
}

TEST(ProjectionTest, KindsByName)
{
    EXPECT_EQ(ProjectionKindOf("rectilinear"), ProjectionKind::Rectilinear);
    EXPECT_EQ(ProjectionKindOf("spherical"), ProjectionKind::Spherical);
    EXPECT_EQ(ProjectionKindOf("cylindrical"), ProjectionKind::Cylindrical);
    EXPECT_EQ(ProjectionKindOf("fisheye"), ProjectionKind::Fisheye);
    EXPECT_EQ(ProjectionKindOf("fisheyer"), ProjectionKind::Fisheyer);
    EXPECT_EQ(ProjectionKindOf("none"), ProjectionKind::None);
    // Lookup is case sensitive: a capitalised name maps to None, like any unknown name.
    EXPECT_EQ(ProjectionKindOf("Spherical"), ProjectionKind::None);
}

}  // namespace
