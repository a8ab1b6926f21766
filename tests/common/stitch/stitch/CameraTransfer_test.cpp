/*
 * Checks the free functions Transfer and TransferHom and the prepared CameraTransfer object, which
 * carry image points seen by one camera into another. In each, a point goes through from's inverse
 * projection and then to's forward projection. Pairs mix projection types and are checked both
 * ways, with a return trip to the start. The tests also cover in-place use and bit-identical
 * agreement between the prepared object and the matrix form, and that the per-point paths allocate
 * nothing, counted through g_allocations. They also pin the errors for projection none, wrong
 * point shapes and non-rectilinear homogeneous transfer.
 */
#include "CameraTransfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Camera.h"
#include "EngineError.h"
#include "PointColumns.h"

namespace {

// Camera with centre (320, 240) and the given rotations, plus translations that default to zero,
// applied by UpdateParams.
CCamera Posed(const char* type, float f, float rx, float ry, float rz, float tx = 0, float ty = 0)
{
    CCamera camera;
    camera.Create(type, f, 320, 240, 640);
    camera.SetParam("rx", rx);
    camera.SetParam("ry", ry);
    camera.SetParam("rz", rz);
    camera.SetParam("tx", tx);
    camera.SetParam("ty", ty);
    camera.UpdateParams();
    return camera;
}

// Five (x, y) columns: the centre (320, 240), points near the corners and one between pixels.
const CMatrix<float> kPoints = Columns({{320, 240}, {10, 20}, {600, 50}, {100, 470}, {333.5f, 250.25f}});

void ExpectNear(const CMatrix<float>& actual, const CMatrix<float>& expected, float tolerance)
{
    ASSERT_EQ(actual.nRows(), expected.nRows());
    ASSERT_EQ(actual.nCols(), expected.nCols());
    for (int i = 0; i < expected.nData(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

struct PairCase {
    const char* name;
    CCamera to, from;
};

// Each pair changes projection or pose, so Transfer has to go through rays rather than copy
// points; the planar pair also carries translations.
std::vector<PairCase> Pairs()
{
    return {
        {"rectilinear pair", Posed("rotation", 700, 0.1f, -0.2f, 0.05f), Posed("rotation", 650, 0, 0.1f, -0.1f)},
        {"planar pair", Posed("euclidean", 700, 0, 0, 0.2f, 0.1f, -0.05f), Posed("similarity", 650, 0, 0, -0.1f, 0.02f)},
        {"rectilinear into spherical", Posed("spherical", 500, 0.05f, 0.2f, 0), Posed("rotation", 650, 0, 0.1f, -0.1f)},
        {"cylindrical into fisheye", Posed("fisheye", 500, 0, 0, 0.3f), Posed("cylindrical", 600, 0.1f, 0, 0)},
        {"fisheyer into rectilinear", Posed("rotation", 800, 0, 0, 0), Posed("fisheyer", 400, 0, 0.1f, 0)},
    };
}

TEST(CameraTransferTest, MovesPointsThroughTheirRays)
{
    for (const PairCase& c : Pairs()) {
        SCOPED_TRACE(c.name);
        CMatrix<float> rays, expected, out;
        c.from.ProjectInv(rays, kPoints);
        // The expected result is worked the long way: from's inverse projection, then to's
        // projection.
        c.to.Project(expected, rays);
        Transfer(out, c.to, kPoints, c.from);
        ExpectNear(out, expected, 2e-3f);

        // And back again to where the points started.
        CMatrix<float> back;
        Transfer(back, c.from, out, c.to);
        // The return trip allows 2e-2, wider than the forward leg, since it goes through two
        // transfers.
        ExpectNear(back, kPoints, 2e-2f);
    }
}

TEST(CameraTransferTest, PointsMayBeTransferredInPlace)
{
    // Pairs()[2] is rectilinear into spherical.
    const PairCase c = Pairs()[2];
    CMatrix<float> expected, inPlace = kPoints;
    Transfer(expected, c.to, kPoints, c.from);
    // The same matrix as output and input must give exactly what a separate output gives: the
    // tolerance is 0.
    Transfer(inPlace, c.to, inPlace, c.from);
    ExpectNear(inPlace, expected, 0);

    const CCamera to = Posed("rotation", 700, 0.1f, -0.2f, 0.05f), from = Posed("planar", 650, 0, 0.1f, -0.1f);
    const CMatrix<float> homogeneous = Columns({{10, 20, 1}, {1200, 100, 2}});
    CMatrix<float> expectedHom, inPlaceHom = homogeneous;
    TransferHom(expectedHom, to, homogeneous, from);
    TransferHom(inPlaceHom, to, inPlaceHom, from);
    ExpectNear(inPlaceHom, expectedHom, 0);
}

TEST(CameraTransferTest, TransferIntoTheSameCameraChangesNothing)
{
    for (const char* type : {"rotationf", "planar", "spherical", "cylindrical", "fisheye", "fisheyer"}) {
        SCOPED_TRACE(type);
        const CCamera camera = Posed(type, 700, 0.1f, 0.2f, -0.3f);
        CMatrix<float> out;
        Transfer(out, camera, kPoints, camera);
        // With one camera on both sides, each point must come back within 2e-3 of itself.
        ExpectNear(out, kPoints, 2e-3f);
    }
}

TEST(CameraTransferTest, PreparedTransferMatchesTheMatrixForm)
{
    for (const PairCase& c : Pairs()) {
        SCOPED_TRACE(c.name);
        CMatrix<float> out;
        Transfer(out, c.to, kPoints, c.from);
        // The object is built once per pair, and EXPECT_EQ demands bit-identical results to
        // Transfer for every point.
        const CameraTransfer transfer(c.to, c.from);
        for (int i = 0; i < kPoints.nCols(); ++i) {
            const float point[2] = {kPoints(0, i), kPoints(1, i)};
            float moved[2];
            transfer.Apply(moved, point);
            EXPECT_EQ(moved[0], out(0, i));
            EXPECT_EQ(moved[1], out(1, i));
        }
    }
}

TEST(CameraTransferTest, PerPointPathsAllocateNothing)
{
    for (const PairCase& c : Pairs()) {
        SCOPED_TRACE(c.name);
        CMatrix<float> out(2, kPoints.nCols());  // shaped already, as a caller reusing it
        // The count is taken before the CameraTransfer is built, so its construction is counted
        // too.
        const long before = g_allocations.load();
        const CameraTransfer transfer(c.to, c.from);
        float sum = 0;
        for (int i = 0; i < 1000; ++i) {
            const float point[2] = {static_cast<float>(i % 640), static_cast<float>(i % 480)};
            float moved[2];
            transfer.Apply(moved, point);
            sum += moved[0];
        }
        // out already has shape 2 by 5, so Transfer is expected to fill it without allocating.
        Transfer(out, c.to, kPoints, c.from);
        EXPECT_EQ(g_allocations.load() - before, 0);
        // Summing the moved points and checking the sum is finite uses the loop's results.
        EXPECT_TRUE(std::isfinite(sum));
    }
}

TEST(CameraTransferTest, UnknownProjectionIsReportedAndGivesZeros)
{
    const CCamera none;
    const CCamera camera = Posed("rotation", 700, 0, 0, 0);
    CMatrix<float> out;
    testing::internal::CaptureStderr();
    // A default camera has projection none; as the target it makes Transfer print the error and
    // leave zeros, one column per point.
    Transfer(out, none, kPoints, camera);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CCamera::Project() - error type none not implemented\n");
    ASSERT_EQ(out.nCols(), kPoints.nCols());
    for (int i = 0; i < out.nData(); ++i)
        EXPECT_EQ(out[i], 0.0f);
}

TEST(CameraTransferTest, RejectsPointsOfTheWrongShape)
{
    const CCamera camera = Posed("rotation", 700, 0, 0, 0);
    CMatrix<float> out;
    // Transfer takes 2-row points and TransferHom 3-row points; the other shape throws
    // CEngineError.
    EXPECT_THROW(Transfer(out, camera, Columns({{1, 2, 1}}), camera), CEngineError);
    EXPECT_THROW(TransferHom(out, camera, Columns({{1, 2}}), camera), CEngineError);
}

TEST(CameraTransferTest, TransferHomKeepsTheHomogeneousScale)
{
    const CCamera to = Posed("rotation", 700, 0.1f, -0.2f, 0.05f);
    const CCamera from = Posed("planar", 650, 0, 0.1f, -0.1f);
    // The second column is (600, 50) scaled by 2, so dividing by its third row must agree with
    // Transfer of (600, 50).
    const CMatrix<float> points = Columns({{10, 20, 1}, {1200, 100, 2}, {300, 240, 1}});
    CMatrix<float> out;
    TransferHom(out, to, points, from);
    ASSERT_EQ(out.nRows(), 3);
    ASSERT_EQ(out.nCols(), 3);

    CMatrix<float> unscaled;
    Transfer(unscaled, to, Columns({{10, 20}, {600, 50}, {300, 240}}), from);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out(0, i) / out(2, i), unscaled(0, i), 1e-2f);
        EXPECT_NEAR(out(1, i) / out(2, i), unscaled(1, i), 1e-2f);
    }
    // Doubling a homogeneous point doubles the result: nothing is normalised.
    CMatrix<float> single;
    TransferHom(single, to, Columns({{600, 50, 1}}), from);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(out(r, 1), 2 * single(r, 0), 1e-4f * std::abs(out(r, 1)) + 1e-6f);
}

TEST(CameraTransferTest, TransferHomNeedsRectilinearCameras)
{
    const CCamera spherical = Posed("spherical", 700, 0, 0, 0);
    const CCamera rectilinear = Posed("rotation", 700, 0, 0, 0);
    // out starts as (7, 8, 9) and must keep it: an unsupported pair is reported with to's and
    // from's projection names run together, and the output is left untouched.
    CMatrix<float> out = Columns({{7, 8, 9}});
    testing::internal::CaptureStderr();
    TransferHom(out, spherical, Columns({{1, 2, 1}}), rectilinear);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TransferHom - camera types sphericalrectilinear not supported\n");
    ExpectNear(out, Columns({{7, 8, 9}}), 0);
}

}  // namespace
