#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraTransfer.h"
#include "Render.h"
#include "RenderFixtures.h"

namespace {

const float kPi = 3.14159265f;

struct Chosen {
    CCamera camera;
    std::string log;
    CRender render;
};

// The camera SetRenderCamera chooses for the scans, with the given parameters.
void Choose(Chosen& chosen, const std::vector<CImageFile<float>>& scans, const std::vector<CCamera>& cameras,
            const std::vector<int>& used, const CParameter& params = CParameter())
{
    chosen.render.m_params.Set(params);
    testing::internal::CaptureStderr();
    chosen.render.SetRenderCamera(chosen.camera, scans, cameras, Flags(used));
    chosen.log = testing::internal::GetCapturedStderr();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ThresholdCase {
    const char* name;
    std::vector<bool> planar;
    std::vector<int> used;
    bool expectPlanar;
};

TEST(RenderCamera, MoreThanHalfPlanarChoosesThePlanarMethod)
{
    const ThresholdCase cases[] = {
        {"two of three", {true, true, false}, {1, 1, 1}, true},
        {"two of four", {true, true, false, false}, {1, 1, 1, 1}, false},
        {"unused planar camera does not count", {true, true, false, false}, {1, 0, 1, 1}, false},
        {"unused rotational camera does not count", {true, true, false, false}, {1, 1, 0, 1}, true},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CCamera> cameras;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.planar.size(); ++i) {
            cameras.push_back(c.planar[i] ? Moved(600, 800, 0.1f * i, 0) : Turned(600, 800, 0, 10.0f * i));
            names.push_back("scan" + std::to_string(i) + ".jpg");
        }
        CParameter params;
        params.Set("renderCam", "no such scan");
        Chosen chosen;
        Choose(chosen, Scans(names, 600, 800), cameras, c.used, params);
        EXPECT_TRUE(Contains(chosen.log, "[ Finding Render Camera ]\n"));
        EXPECT_EQ(chosen.camera.m_planar, c.expectPlanar);
        EXPECT_EQ(Contains(chosen.log, "angle gravity-Y = "), !c.expectPlanar);
    }
}

TEST(RenderCamera, PlanarViewLinesUpWithTheScansRows)
{
    // Three scans of one page, each turned by 30 degrees in the page and moved.
    std::vector<CCamera> cameras;
    for (int i = 0; i < 3; ++i) {
        CCamera camera = Moved(600, 800, 0.2f * i, 0.05f * i);
        camera.SetParam("rz", Degrees(30));
        camera.UpdateParams();
        cameras.push_back(camera);
    }
    Chosen chosen;
    Choose(chosen, Scans({"a.jpg", "b.jpg", "c.jpg"}, 600, 800), cameras, {1, 1, 1});
    EXPECT_EQ(chosen.camera.m_projection, "rectilinear");
    // A scan row stays a row in the panorama, and keeps its direction.
    CMatrix<float> row(2, 2), moved;
    row(0, 0) = 100, row(1, 0) = 300, row(0, 1) = 700, row(1, 1) = 300;
    Transfer(moved, chosen.camera, row, cameras[1]);
    EXPECT_GT(moved(0, 1) - moved(0, 0), 0.0f);
    EXPECT_NEAR(moved(1, 1), moved(1, 0), 1e-3 * (moved(0, 1) - moved(0, 0)));
}

TEST(RenderCamera, RenderCamTextSelectsByFileName)
{
    const std::vector<CCamera> cameras = {Turned(600, 800, 0, 0), Turned(600, 800, 3, 30, 1),
                                          Turned(600, 800, 0, 60)};
    const auto scans = Scans({"/in/page_a.jpg", "/in/page_b.jpg", "/in/page_c.jpg"}, 600, 800);
    CParameter params;
    params.Set("renderCam", "e_b");
    params.Set("geom", "cylindrical");
    Chosen chosen;
    // Image 1 lends its camera although it is not used.
    Choose(chosen, scans, cameras, {1, 0, 1}, params);
    EXPECT_TRUE(Contains(chosen.log, "setting render cam to 1\n"));
    EXPECT_FALSE(Contains(chosen.log, "[ Finding Render Camera ]"));
    EXPECT_EQ(chosen.camera.m_projection, "cylindrical");
    for (const char* name : {"rx", "ry", "rz"})
        EXPECT_EQ(chosen.camera.GetParam(name), cameras[1].GetParam(name)) << name;
    EXPECT_GT(chosen.render.m_params.Geti("width"), 0);

    // "auto" names no projection: the lent camera keeps its own.
    params.Set("geom", "auto");
    Chosen automatic;
    Choose(automatic, scans, cameras, {1, 1, 1}, params);
    EXPECT_EQ(automatic.camera.m_projection, "rectilinear");
}

// A scan the adjustment has not placed yet has no camera to lend, whatever its name.
TEST(RenderCamera, AnUnplacedScanLendsNoCamera)
{
    const auto scans = Scans({"first.jpg", "second.jpg", "third.jpg"}, 600, 800);
    const std::vector<CCamera> cameras = {Moved(600, 800, 0, 0), CCamera(), Moved(600, 800, 0.2f, 0)};
    CParameter params;
    params.Set("renderCam", "second");
    Chosen chosen;
    Choose(chosen, scans, cameras, {1, 0, 1}, params);
    EXPECT_FALSE(Contains(chosen.log, "setting render cam to")) << chosen.log;
    EXPECT_TRUE(Contains(chosen.log, "[ Finding Render Camera ]")) << chosen.log;
    EXPECT_GT(chosen.render.m_params.Geti("width"), 800);
}

// Four scans in a row: turned about the vertical (a wide view) or about the
// horizontal (a tall one).
std::vector<CCamera> FourInARow(bool tall)
{
    std::vector<CCamera> cameras;
    for (float a : {-52.5f, -17.5f, 17.5f, 52.5f})
        cameras.push_back(tall ? Turned(1000, 800, a, 0) : Turned(800, 1000, 0, a));
    return cameras;
}

TEST(RenderCamera, AutoProjectionFollowsTheAngularExtent)
{
    const auto scans = Scans({"a", "b", "c", "d"}, 800, 1000);
    const auto tallScans = Scans({"a", "b", "c", "d"}, 1000, 800);
    CParameter automatic;
    automatic.Set("geom", "auto");

    Chosen wide;
    Choose(wide, scans, FourInARow(false), {1, 1, 1, 1}, automatic);
    EXPECT_EQ(wide.camera.m_projection, "spherical");
    EXPECT_TRUE(Contains(wide.log, "angle gravity-Y = 0\n")) << wide.log;
    EXPECT_TRUE(Contains(wide.log, "theta range = 150 degrees\n")) << wide.log;
    EXPECT_FALSE(Contains(wide.log, "choosing fisheye"));

    Chosen tall;
    Choose(tall, tallScans, FourInARow(true), {1, 1, 1, 1}, automatic);
    EXPECT_EQ(tall.camera.m_projection, "fisheye");
    EXPECT_TRUE(Contains(tall.log, " choosing fisheye render camera\n"));
    EXPECT_TRUE(Contains(tall.log, "phi range = 150 degrees\n")) << tall.log;

    // A named projection is taken as it stands.
    CParameter named;
    named.Set("geom", "cylindrical");
    Chosen cylinder;
    Choose(cylinder, tallScans, FourInARow(true), {1, 1, 1, 1}, named);
    EXPECT_EQ(cylinder.camera.m_projection, "cylindrical");
}

TEST(RenderCamera, GravityFallsBackToTheMeanYAxisBeyondTwentyDegrees)
{
    const auto scans = Scans({"only.jpg"}, 600, 800);
    struct Case {
        float roll;
        bool fallsBack;
    } cases[] = {{10, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        const CCamera scan = Turned(600, 800, 0, 0, c.roll);
        Chosen chosen;
        Choose(chosen, scans, {scan}, {1});
        const std::size_t angleAt = chosen.log.find("angle gravity-Y = ");
        ASSERT_NE(angleAt, std::string::npos) << chosen.log;
        EXPECT_NEAR(std::stof(chosen.log.substr(angleAt + 18)), c.roll, 1e-3);
        EXPECT_EQ(Contains(chosen.log, " using average camera Y axis as gravity vector\n"), c.fallsBack);
        EXPECT_TRUE(Contains(chosen.log, " Centering panorama on only.jpg\n"));
        // With the scan's own y axis as gravity the view keeps the scan's roll;
        // otherwise the view is levelled.
        EXPECT_NEAR(chosen.camera.GetParam("rz"), c.fallsBack ? Degrees(c.roll) : 0.0f, 1e-3);
    }
}

// The panorama is centred on the first used scan, or on the first used scan whose
// name holds the centreImage text; a text that no used scan's name holds changes nothing.
TEST(RenderCamera, CentreImageIsChosenByNameAmongTheUsedScans)
{
    const auto scans = Scans({"left.jpg", "middle.jpg", "right.jpg"}, 600, 800);
    const std::vector<CCamera> cameras = {Turned(600, 800, 0, -30), Turned(600, 800, 0, 0), Turned(600, 800, 0, 30)};
    struct Case {
        const char* text;
        std::vector<int> used;
        const char* centred;
    } cases[] = {
        {"auto", {1, 1, 1}, "left.jpg"},     {"right", {1, 1, 1}, "right.jpg"}, {"ight", {1, 1, 1}, "right.jpg"},
        {"nowhere", {1, 1, 1}, "left.jpg"},  {"auto", {0, 1, 1}, "middle.jpg"},
        {"left", {0, 1, 1}, "middle.jpg"},  // its name is the only one, but it is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.used[0]));
        CParameter params;
        params.Set("centreImage", c.text);
        Chosen chosen;
        Choose(chosen, scans, cameras, c.used, params);
        EXPECT_TRUE(Contains(chosen.log, std::string(" Centering panorama on ") + c.centred + "\n")) << chosen.log;
    }
}

// Gravity lies along the render camera's axis that gravityAxis names; the turn that
// centres the longitudes keeps the y axis, so "Y" and "-Y" show in the chosen view.
TEST(RenderCamera, GravityLiesAlongTheChosenAxis)
{
    const auto scans = Scans({"only.jpg"}, 600, 800);
    // Tilted and rolled a little: gravity stays the common frame's y axis.
    const std::vector<CCamera> cameras = {Turned(600, 800, 6, 10, 4)};
    struct Case {
        const char* axis;
        float alongY;  // the view's y axis . gravity
    } cases[] = {{"Y", 1.0f}, {"-Y", -1.0f}, {"sideways", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        CParameter params;
        params.Set("gravityAxis", c.axis);
        Chosen chosen;
        Choose(chosen, scans, cameras, {1}, params);
        ASSERT_TRUE(Contains(chosen.log, "angle gravity-Y = ")) << chosen.log;
        EXPECT_NEAR(chosen.camera.m_R(1, 1), c.alongY, 1e-4);
    }
    // Gravity along the x or z axis: the view's y axis is no longer gravity.
    for (const char* axis : {"X", "-Z"}) {
        SCOPED_TRACE(axis);
        CParameter params;
        params.Set("gravityAxis", axis);
        Chosen chosen;
        Choose(chosen, scans, cameras, {1}, params);
        EXPECT_LT(std::fabs(chosen.camera.m_R(1, 1)), 0.5f);
    }
}

// Longitudes covered by every used scan in the chosen view.
void CoveredLongitudes(float& low, float& high, int& wrapped, CRender& render, const CCamera& view,
                       const std::vector<CImageFile<float>>& scans, const std::vector<CCamera>& cameras)
{
    CCamera normalised = view;
    normalised.m_projection = "spherical";
    std::vector<std::vector<CZMRArray<float>>> boxes;
    render.FindRenderExtentsCam(boxes, normalised, scans, cameras);
    low = kPi, high = -kPi, wrapped = 0;
    for (const auto& own : boxes) {
        wrapped += own.size() > 1;
        for (const CZMRArray<float>& box : own) {
            low = std::fmin(low, box[1]);
            high = std::fmax(high, box[3]);
        }
    }
}

TEST(RenderCamera, LongitudesAreCentredOnTheCoveredPart)
{
    struct Case {
        const char* name;
        std::vector<float> pans;
        bool allRound;
    } cases[] = {
        {"no wrap", {10, 50, 90}, false},
        {"wrap with a gap", {0, 40, 80, 120, 160, 200}, false},
        {"all round", {0, 40, 80, 120, 160, 200, 240, 280, 320}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CCamera> cameras;
        std::vector<std::string> names;
        for (float pan : c.pans) {
            cameras.push_back(Turned(600, 800, 0, pan));
            names.push_back("pan" + std::to_string(static_cast<int>(pan)));
        }
        const auto scans = Scans(names, 600, 800);
        Chosen chosen;
        Choose(chosen, scans, cameras, std::vector<int>(c.pans.size(), 1));
        float low, high;
        int wrapped;
        CoveredLongitudes(low, high, wrapped, chosen.render, chosen.camera, scans, cameras);
        if (c.allRound) {
            // Nothing to centre: the view looks where the first scan looks.
            for (const char* name : {"rx", "ry", "rz"})
                EXPECT_NEAR(chosen.camera.GetParam(name), 0.0f, 1e-4) << name;
        } else {
            EXPECT_EQ(wrapped, 0);
            EXPECT_NEAR(low + high, 0.0f, Degrees(0.5f)) << low << " " << high;
        }
    }
}

}  // namespace
