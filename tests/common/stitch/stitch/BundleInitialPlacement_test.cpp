// Where a new scan's camera starts: next to the truth, whichever way the scan was
// swept or the scanner turned, so that the optimisation only has to polish it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BundleAdjust.h"
#include "BundleRun.h"
#include "BundleScene.h"
#include "TempFolder.h"

namespace {

constexpr float kPi = 3.14159265f;

struct StartCase {
    const char* name;
    ScenePose next;  // the reference lies at the origin, of the same type
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class InitialPlacement : public testing::TestWithParam<StartCase> {};

TEST_P(InitialPlacement, StartsWhereTheSharedTracksPutTheScan)
{
    const ScenePose& next = GetParam().next;
    const BundleScene scene = MakeScene({{0, 0, 0, next.scale == 1.0f ? 1.0f : 0.999f}, next}, 0.3f, 5);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    adjuster.TakeMatches(scene.Matches());
    adjuster.m_cameras[0] = scene.truth[0];
    adjuster.InitialiseImage(1, 0);

    const CCamera& start = adjuster.m_cameras[1];
    EXPECT_LT(RelativePlacementError(start, adjuster.m_cameras[0], scene.truth[1], scene.truth[0]), 1.5f);
    // Still the reference's kind of camera, free as its type says.
    EXPECT_EQ(start.m_projection, scene.truth[0].m_projection);
    EXPECT_EQ(start.m_paramFree, scene.truth[0].m_paramDefaultFree);
    EXPECT_FLOAT_EQ(start.GetParam("tz"), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, InitialPlacement,
    testing::Values(StartCase{"Alongside", {0.02f, -0.35f, 0.02f}}, StartCase{"QuarterTurn", {kPi / 2, -0.3f, 0.05f}},
                    StartCase{"HalfTurn", {kPi, -0.35f, 0.02f}}, StartCase{"ThreeQuarterTurn", {-kPi / 2, 0.1f, -0.3f}},
                    StartCase{"NearlyHalfTurn", {3.05f, -0.2f, 0.2f}},
                    StartCase{"LargerAndTurned", {kPi, -0.3f, 0.0f, 1.04f}}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(InitialPlacement, WithoutSharedTracksTheNeighboursCameraIsCopied)
{
    BundleScene scene = MakeScene({{0, 0, 0}, {kPi, -0.35f, 0.02f}}, 0.3f, 6);
    scene.visible[1].clear();
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    adjuster.TakeMatches(scene.Matches());
    adjuster.m_cameras[0] = scene.truth[1];
    adjuster.InitialiseImage(1, 0);
    EXPECT_EQ(adjuster.m_cameras[1].m_paramValues, scene.truth[1].m_paramValues);
}

// A whole group in which the middle scan was swept the other way and the last one
// with the scanner turned: every scan is placed, and placed right.
TEST(InitialPlacement, TurnedScansOfAGroupAreAllPlaced)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {kPi, -0.3f, 0.02f}, {kPi / 2, -0.62f, -0.01f}}, 0.3f, 7);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);
    ASSERT_EQ(IncludedImages(adjuster.m_included).size(), 3u) << log;
    EXPECT_EQ(log.find("failed to converge"), std::string::npos) << log;
    EXPECT_LT(adjuster.ComputeResidual(adjuster.m_cameras), 0.5f);
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(RelativePlacementError(adjuster.m_cameras[i], adjuster.m_cameras[0], scene.truth[i], scene.truth[0]),
                  1.0f)
            << i;
}

}  // namespace
