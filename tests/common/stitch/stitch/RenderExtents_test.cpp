#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraTransfer.h"
#include "EngineError.h"
#include "Render.h"
#include "RenderBoundary.h"
#include "RenderFixtures.h"

namespace {

const float kPi = 3.14159265f;

CCamera Rectilinear(float f, float cx, float cy)
{
    CCamera camera;
    camera.Create("rectilinear", f, cx, cy, 1000);
    return camera;
}

CCamera View(const char* type)
{
    CCamera camera;
    camera.Create(type);
    return camera;
}

std::vector<int> Values(const CZMRArray<int>& a)
{
    return std::vector<int>(a.m_pData, a.m_pData + a.m_nData);
}

TEST(RenderExtents, BoundaryRunsClockwiseFromTheTopLeft)
{
    CMatrix<float> points;
    GetBoundary(points, 2, 3, 1.0f);
    ASSERT_EQ(points.nCols(), 10);
    const float x[10] = {0, 1, 2, 2, 2, 2, 1, 0, 0, 0};
    const float y[10] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(points(0, k), x[k]) << k;
        EXPECT_EQ(points(1, k), y[k]) << k;
    }
    float max, min, minPositive, maxNonPositive;
    CZMRArray<float> values(5);
    const float v[5] = {-2, 0.5f, 0, 3, -0.25f};
    for (int k = 0; k < 5; ++k)
        values[k] = v[k];
    GetMaxMin(values, max, min, minPositive, maxNonPositive);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(min, -2);
    EXPECT_EQ(minPositive, 0.5f);
    EXPECT_EQ(maxNonPositive, 0);
}

TEST(RenderExtents, RectilinearBlockCoversPixelsBetweenCentres)
{
    // Corners at normalised x -0.25 .. 0.25 and y -0.2 .. 0.2.
    const CCamera scan = Rectilinear(1000, 250, 200);
    const CCamera view = Rectilinear(1000, 500, 500);
    CRender render;
    std::vector<CZMRArray<float>> boxes;
    render.FindRenderExtentsCam(boxes, view, scan, Size(401, 501));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], -0.2f, 1e-6);
    EXPECT_NEAR(boxes[0][1], -0.25f, 1e-6);
    EXPECT_NEAR(boxes[0][2], 0.2f, 1e-6);
    EXPECT_NEAR(boxes[0][3], 0.25f, 1e-6);

    std::vector<CZMRArray<int>> blocks;
    float ratio = 0;
    CZMRArray<int> output(2);
    output[0] = 1000, output[1] = 750;
    render.FindRenderExtents(blocks, ratio, view, output, scan, Size(401, 501));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Values(blocks[0]), (std::vector<int>{300, 250, 699, 749}));
    EXPECT_FLOAT_EQ(ratio, 400.0f / 401.0f);

    // Clamped to a smaller output; wholly outside it, the block is dropped.
    output[0] = 500, output[1] = 600;
    render.FindRenderExtents(blocks = {}, ratio, view, output, scan, Size(401, 501));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Values(blocks[0]), (std::vector<int>{300, 250, 499, 599}));
    output[1] = 250;
    render.FindRenderExtents(blocks = {}, ratio, view, output, scan, Size(401, 501));
    EXPECT_TRUE(blocks.empty());
    EXPECT_FLOAT_EQ(ratio, 400.0f / 401.0f);
}

TEST(RenderExtents, ImageAcrossLongitudePiGetsTwoBoxes)
{
    const CCamera behind = Turned(600, 800, 0, 180);
    for (const char* type : {"spherical", "cylindrical"}) {
        SCOPED_TRACE(type);
        CRender render;
        std::vector<CZMRArray<float>> boxes;
        render.FindRenderExtentsCam(boxes, View(type), behind, Size(600, 800));
        ASSERT_EQ(boxes.size(), 2u);
        // The scan spans 45 degrees about longitude pi.
        EXPECT_FLOAT_EQ(boxes[0][1], -kPi);
        EXPECT_NEAR(boxes[0][3], -kPi + Degrees(22.5f), 1e-3);
        EXPECT_NEAR(boxes[1][1], kPi - Degrees(22.5f), 1e-3);
        EXPECT_FLOAT_EQ(boxes[1][3], kPi);
        EXPECT_EQ(boxes[0][0], boxes[1][0]);
        EXPECT_EQ(boxes[0][2], boxes[1][2]);
    }
}

TEST(RenderExtents, PoleInsideTheImageSpansAllLongitudes)
{
    // Looking straight down at the pole, and straight up at the other.
    CRender render;
    for (float tilt : {90.0f, -90.0f}) {
        SCOPED_TRACE(tilt);
        std::vector<CZMRArray<float>> boxes;
        render.FindRenderExtentsCam(boxes, View("spherical"), Turned(600, 800, tilt, 0), Size(600, 800));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FLOAT_EQ(boxes[0][1], -kPi);
        EXPECT_FLOAT_EQ(boxes[0][3], kPi);
        EXPECT_TRUE(std::fabs(boxes[0][0]) == kPi / 2 || std::fabs(boxes[0][2]) == kPi / 2);
    }
    // The opposite pole is behind the camera: the mirrored homography must not
    // put it into the image, so an ordinary view keeps its ordinary box.
    std::vector<CZMRArray<float>> boxes;
    render.FindRenderExtentsCam(boxes, View("spherical"), Turned(600, 800, 60, 0), Size(600, 800));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LT(boxes[0][3] - boxes[0][1], kPi);
}

TEST(RenderExtents, FisheyeViewOfTheCentreImageUsesTheGrid)
{
    CRender render;
    std::vector<CZMRArray<float>> boxes;
    render.FindRenderExtentsCam(boxes, View("fisheye"), Turned(600, 800, 0, 0), Size(600, 800));
    // The scan's border lies within 90 degrees of the axis: one box around it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LT(boxes[0][1], 0.0f);
    EXPECT_GT(boxes[0][3], 0.0f);

    // A scan wider than 120 degrees of the disc gets the cells that meet it.
    boxes.clear();
    render.FindRenderExtentsCam(boxes, View("fisheyer"), Turned(600, 800, 0, 150), Size(600, 800));
    EXPECT_GT(boxes.size(), 1u);
    EXPECT_LE(boxes.size(), 400u);
    for (const CZMRArray<float>& box : boxes)
        EXPECT_NEAR(box[2] - box[0], 2 * kPi / 20 + 0.001f, 1e-5);
}

TEST(RenderExtents, UnhandledProjectionsAreReported)
{
    CRender render;
    std::vector<CZMRArray<float>> boxes;
    testing::internal::CaptureStderr();
    render.FindRenderExtentsCam(boxes, View("rectilinear"), View("spherical"), Size(10, 10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FindRenderExtents -- rectilinear, spherical not implemented\n");
    EXPECT_TRUE(boxes.empty());
}

// One scan seen by a rectilinear view with the given render parameters.
struct ViewResult {
    int width, height;
    std::string log;
    CCamera camera;
};

ViewResult ScaleView(const CCamera& scan, int rows, int cols, const CParameter& params)
{
    CRender render;
    render.m_params.Set(params);
    render.m_usedImages = Flags({1});
    std::vector<CImageFile<float>> scans = Scans({"scan.jpg"}, rows, cols);
    ViewResult result;
    result.camera = Rectilinear(1, 0, 0);
    testing::internal::CaptureStderr();
    try {
        render.ScaleRenderView(result.camera, scans, {scan});
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    result.log = testing::internal::GetCapturedStderr();
    result.width = render.m_params.Geti("width");
    result.height = render.m_params.Geti("height");
    return result;
}

TEST(RenderView, SizeSelectors)
{
    // A union box 1.0 wide and 0.5 high.
    const CCamera wide = Rectilinear(500, 250, 125);
    CParameter byHeight;
    byHeight.Set("sizeSelector", "height");
    byHeight.Set("height", 800);
    ViewResult r = ScaleView(wide, 251, 501, byHeight);
    EXPECT_EQ(r.width, 1600);
    EXPECT_EQ(r.height, 800);
    EXPECT_NE(r.log.find("width height = 1600 800\n"), std::string::npos) << r.log;

    CParameter byWidth;
    byWidth.Set("sizeSelector", "width");
    byWidth.Set("width", 300);
    r = ScaleView(wide, 251, 501, byWidth);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 150);

    // Natural size 3001 x 2001; each side truncated after the scale.
    CParameter half;
    half.Set("scale", 0.5f);
    r = ScaleView(Rectilinear(1000, 0, 0), 2002, 3001, half);
    EXPECT_EQ(r.width, 1500);
    EXPECT_EQ(r.height, 1000);
    // The fit puts the union's corners on the output's corner pixels, as near as
    // one scale for both sides allows.
    CMatrix<float> corners(2, 2), moved;
    corners(0, 0) = 0, corners(1, 0) = 0, corners(0, 1) = 3000, corners(1, 1) = 2001;
    Transfer(moved, r.camera, corners, Rectilinear(1000, 0, 0));
    EXPECT_NEAR(moved(0, 0), 0, 0.5);
    EXPECT_NEAR(moved(1, 0), 0, 0.5);
    EXPECT_NEAR(moved(0, 1), 1499, 0.5);
    EXPECT_NEAR(moved(1, 1), 999, 0.5);
}

// A scan swept at a turn to the view keeps its own resolution: its box is larger
// than the scan, and must not shrink the picture.
TEST(RenderView, ATurnedScanKeepsItsResolution)
{
    for (float turn : {0.0f, 30.0f, 45.0f, 90.0f, 150.0f}) {
        const CCamera scan = Turned(600, 800, 0, 0, turn);
        const ViewResult r = ScaleView(scan, 600, 800, CParameter());
        std::vector<CZMRArray<float>> boxes;
        CRender().FindRenderExtentsCam(boxes, View("rectilinear"), scan, Size(600, 800));
        ASSERT_EQ(boxes.size(), 1u);
        // f pixels of the scan per normalised unit, whatever the turn.
        const float f = scan.GetParam("f");
        EXPECT_NEAR(r.width, (boxes[0][3] - boxes[0][1]) * f, 1.0) << turn;
        EXPECT_NEAR(r.height, (boxes[0][2] - boxes[0][0]) * f, 1.0) << turn;
    }
}

TEST(RenderView, OutputSizeIsBounded)
{
    CParameter huge;
    huge.Set("scale", 100.0f);
    const ViewResult r = ScaleView(Rectilinear(1000, 0, 0), 2002, 3001, huge);
    EXPECT_LE(r.width, 65500);
    EXPECT_LE(static_cast<double>(r.width) * r.height, 200.0e6);
    EXPECT_GT(r.width, 10000);
    EXPECT_NEAR(static_cast<double>(r.width) / r.height, 3001.0 / 2001.0, 0.01);
    EXPECT_NE(r.log.find("too large"), std::string::npos) << r.log;

    CParameter nothing;
    nothing.Set("scale", 0.0f);
    EXPECT_THROW(ScaleView(Rectilinear(1000, 0, 0), 2002, 3001, nothing), CEngineError);
    CParameter notANumber;
    notANumber.Set("sizeSelector", "width");
    notANumber.Set("width", 0);
    EXPECT_THROW(ScaleView(Rectilinear(1000, 0, 0), 2002, 3001, notANumber), CEngineError);
}

TEST(RenderView, WrappedImagesGiveNoRatio)
{
    // Two scans in a spherical view: one ahead, one across longitude pi. Only the
    // first decides the resolution; the second widens the union to all longitudes.
    const std::vector<CCamera> cameras = {Turned(600, 800, 0, 0), Turned(600, 800, 0, 180)};
    std::vector<CImageFile<float>> scans = Scans({"a.jpg", "b.jpg"}, 600, 800);
    CRender render;
    render.m_usedImages = Flags({1, 1});
    std::vector<std::vector<CZMRArray<float>>> boxes;
    CCamera view = View("spherical");
    render.FindRenderExtentsCam(boxes, view, scans, cameras);
    ASSERT_EQ(boxes[0].size(), 1u);
    ASSERT_EQ(boxes[1].size(), 2u);
    const CZMRArray<float>& ahead = boxes[0][0];
    const float ratio = 1000.0f / std::hypot(ahead[2] - ahead[0], ahead[3] - ahead[1]);
    testing::internal::CaptureStderr();
    render.ScaleRenderView(view, scans, cameras);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(render.m_params.Geti("width"), static_cast<int>(std::trunc(2 * kPi * ratio)));
}

TEST(RenderView, NoBoxIsAnError)
{
    CRender render;
    render.m_usedImages = Flags({1});
    std::vector<CImageFile<float>> scans = Scans({"a.jpg"}, 600, 800);
    CCamera view = View("rectilinear");
    view.m_projection = "auto";
    testing::internal::CaptureStderr();
    EXPECT_THROW(render.ScaleRenderView(view, scans, {Turned(600, 800, 0, 0)}), CEngineError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not implemented"), std::string::npos);
}

}  // namespace
