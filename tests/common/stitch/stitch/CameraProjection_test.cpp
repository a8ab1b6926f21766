/*
 * Checks CCamera's forward and inverse projections against values worked by hand. The tests cover
 * rays mapped to image points for each projection type, the unnormalised rays of the rectilinear
 * inverse, the effect of a rotation, document-plane points for a translation camera, the inverse
 * undoing the forward for posed cameras, and zeros with an error line for the projection none.
 * Points and rays go in as matrices built by Columns, one column each. UpdateParams runs after
 * parameters change and before anything is projected.
 */
#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PointColumns.h"

namespace {

constexpr float kPi = 3.14159265f;

// Camera of a given type, focal length and centre; the last Create argument is fixed at 1000.
CCamera MakeCamera(const char* type, float f, float cx, float cy)
{
    CCamera camera;
    camera.Create(type, f, cx, cy, 1000);
    return camera;
}

// One hand-worked case: a ray (x, y, z) and the image point it should land on for a camera of the
// given type, focal length and centre.
struct ProjectCase {
    const char* name;
    const char* type;
    float f, cx, cy;
    float ray[3];
    float point[2];
};

// Worked values: a rectilinear camera maps (0.2, -0.4, 2) to 500 + 1000 * 0.1 = 600 and 400 + 1000
// * (-0.2) = 200. Spherical at 45 degrees gives 1000 * pi/4 = 785.398. Cylindrical height gives 60
// + 100 * 2 = 260. Fisheyer's radius f * pi/2 * (1 - cos theta) gives 100 * pi/4 at 60 degrees,
// where fisheye gives 100 * pi/3.
const ProjectCase kProjectCases[] = {
    {"rectilinear on axis", "rotation", 1000, 500, 400, {0, 0, 1}, {500, 400}},
    {"rectilinear off axis", "rotation", 1000, 500, 400, {0.1f, 0, 1}, {600, 400}},
    {"rectilinear ray length does not matter", "rotation", 1000, 500, 400, {0.2f, -0.4f, 2}, {600, 200}},
    {"spherical 45 degrees across", "spherical", 1000, 0, 0, {1, 0, 1}, {785.398f, 0}},
    {"spherical 45 degrees down", "spherical", 1000, 0, 0, {0, 1, 1}, {0, 785.398f}},
    {"spherical straight back", "spherical", 1000, 0, 0, {0, 0, -1}, {1000 * kPi, 0}},
    {"cylindrical height", "cylindrical", 100, 50, 60, {0, 2, 1}, {50, 260}},
    {"fisheye 90 degrees", "fisheye", 100, 0, 0, {1, 0, 0}, {100 * kPi / 2, 0}},
    {"fisheye 60 degrees", "fisheye", 100, 0, 0, {0, std::sqrt(3.0f), 1}, {0, 100 * kPi / 3}},
    {"fisheye on axis", "fisheye", 100, 7, 9, {0, 0, 1}, {7, 9}},
    {"fisheyer 90 degrees", "fisheyer", 100, 0, 0, {1, 0, 0}, {100 * kPi / 2, 0}},
    {"fisheyer 60 degrees", "fisheyer", 100, 0, 0, {0, std::sqrt(3.0f), 1}, {0, 100 * kPi / 4}},
    {"fisheyer on axis", "fisheyer", 100, 7, 9, {0, 0, 3}, {7, 9}},
};

TEST(CameraProjectionTest, ProjectsRaysToImagePoints)
{
    for (const ProjectCase& c : kProjectCases) {
        SCOPED_TRACE(c.name);
        const CCamera camera = MakeCamera(c.type, c.f, c.cx, c.cy);
        CMatrix<float> points;
        camera.Project(points, Columns({{c.ray[0], c.ray[1], c.ray[2]}}));
        ASSERT_EQ(points.nRows(), 2);
        ASSERT_EQ(points.nCols(), 1);
        // 2e-3 absorbs float error on coordinates up to about 1000 * pi.
        EXPECT_NEAR(points(0, 0), c.point[0], 2e-3f);
        EXPECT_NEAR(points(1, 0), c.point[1], 2e-3f);
    }
}

TEST(CameraProjectionTest, RectilinearRaysAreNotNormalised)
{
    const CCamera camera = MakeCamera("rotation", 1000, 500, 400);
    CMatrix<float> rays;
    // The rectilinear inverse gives ((x - cx) / f, (y - cy) / f, 1), with z kept at 1 rather than
    // unit length: (600, 400) gives (0.1, 0, 1).
    camera.ProjectInv(rays, Columns({{600, 400}, {500, 400}}));
    ASSERT_EQ(rays.nRows(), 3);
    ASSERT_EQ(rays.nCols(), 2);
    const float expected[2][3] = {{0.1f, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(rays(r, i), expected[i][r], 1e-6f);
}

TEST(CameraProjectionTest, RotationTurnsRaysIntoTheCameraFrame)
{
    // Turned 0.5 rad about y, the camera sees the forward ray 0.5 rad to the side.
    for (const char* type : {"rotation", "spherical", "cylindrical", "fisheye", "fisheyer"}) {
        SCOPED_TRACE(type);
        CCamera camera = MakeCamera(type, 1000, 0, 0);
        camera.SetParam("ry", 0.5f);
        camera.UpdateParams();
        CMatrix<float> points;
        camera.Project(points, Columns({{0, 0, 1}}));
        // Rectilinear places the ray at f * tan(0.5) = 546.3, and fisheyer at f * pi/2 * (1 - cos
        // 0.5). The other three types put the 0.5 rad angle at f * 0.5 = 500.
        const float expected = std::string(type) == "rotation" ? 1000 * std::tan(0.5f)
                             : std::string(type) == "fisheyer" ? 1000 * kPi / 2 * (1 - std::cos(0.5f))
                                                               : 500.0f;
        EXPECT_NEAR(points(0, 0), expected, 2e-3f);
        EXPECT_NEAR(points(1, 0), 0.0f, 2e-3f);
    }
}

TEST(CameraProjectionTest, PlanarCameraMapsDocumentPlanePoints)
{
    CCamera camera = MakeCamera("translation", 1000, 500, 400);
    camera.SetParam("tx", 0.1f);
    camera.SetParam("ty", -0.2f);
    camera.UpdateParams();
    CMatrix<float> points;
    // (X, Y, W) = (0.3, 0.1, 1) lands at f (X + tx, Y + ty) / tz + (cx, cy).
    camera.Project(points, Columns({{0.3f, 0.1f, 1}, {0.6f, 0.2f, 2}}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(points(0, i), 900, 1e-3f);
        EXPECT_NEAR(points(1, i), 300, 1e-3f);
    }
}

TEST(CameraProjectionTest, ProjectInvAfterProjectGivesTheRayBack)
{
    const char* const types[] = {"rotationf", "planarf", "spherical", "cylindrical", "fisheye", "fisheyer"};
    const std::vector<std::vector<float>> rays = {
        {0, 0, 1}, {0.3f, -0.2f, 1}, {-0.5f, 0.4f, 0.8f}, {0.9f, 0.1f, 0.3f}, {-0.05f, 0.6f, 1.5f},
    };
    for (const char* type : types) {
        SCOPED_TRACE(type);
        CCamera camera = MakeCamera(type, 700, 320, 240);
        camera.SetParam("rx", 0.1f);
        camera.SetParam("ry", -0.2f);
        camera.SetParam("rz", 0.3f);
        // Translations are set only on planar cameras.
        if (camera.m_planar) {
            camera.SetParam("tx", 0.05f);
            camera.SetParam("tz", 1.2f);
        }
        camera.UpdateParams();

        CMatrix<float> points, back;
        camera.Project(points, Columns(rays));
        // The forward result is fed straight back in, so any mismatch between the two directions
        // shows up as a different ray.
        camera.ProjectInv(back, points);
        ASSERT_EQ(back.nRows(), 3);
        ASSERT_EQ(back.nCols(), static_cast<int>(rays.size()));
        for (size_t i = 0; i < rays.size(); ++i) {
            // Rays are directions (plane points are homogeneous): compare at unit length.
            const float length = std::sqrt(rays[i][0] * rays[i][0] + rays[i][1] * rays[i][1] + rays[i][2] * rays[i][2]);
            float backLength = 0;
            for (int r = 0; r < 3; ++r)
                backLength += back(r, static_cast<int>(i)) * back(r, static_cast<int>(i));
            backLength = std::sqrt(backLength);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(back(r, static_cast<int>(i)) / backLength, rays[i][r] / length, 1e-4f)
                    << "ray " << i << " row " << r;
        }
    }
}

TEST(CameraProjectionTest, UnknownProjectionGivesZerosAndSaysSo)
{
    const CCamera camera;  // projection "none"
    CMatrix<float> points;
    testing::internal::CaptureStderr();
    camera.Project(points, Columns({{1, 2, 3}, {4, 5, 6}}));
    // Both directions report through the same Project message and still shape their output, 2 by n
    // for points and 3 rows for rays, filled with zeros.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CCamera::Project() - error type none not implemented\n");
    ASSERT_EQ(points.nRows(), 2);
    ASSERT_EQ(points.nCols(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(points[i], 0.0f);

    CMatrix<float> rays;
    testing::internal::CaptureStderr();
    camera.ProjectInv(rays, Columns({{1, 2}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CCamera::Project() - error type none not implemented\n");
    ASSERT_EQ(rays.nRows(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rays[i], 0.0f);
}

}  // namespace
