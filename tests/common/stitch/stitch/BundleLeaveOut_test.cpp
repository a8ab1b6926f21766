// Scans that the adjustment cannot place are left out, named, rather than rendered
// where the failed optimisation left them; with fewer than two placed the run fails.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BundleAdjust.h"
#include "BundleRun.h"
#include "BundleScene.h"
#include "CameraFile.h"
#include "EngineError.h"
#include "TempFolder.h"

namespace {

const std::vector<ScenePose> kRowOf3 = {{0, 0, 0}, {0.03f, -0.35f, 0.02f}, {-0.02f, -0.7f, -0.01f}};

// Every feature of the image moved to a random place: its matches fit no placement.
void Scramble(BundleScene& scene, int image, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(0.0f, BundleScene::kRows - 1.0f), col(0.0f, BundleScene::kCols - 1.0f);
    CMatrix<float>& points = scene.points[image];
    for (int c = 0; c < points.nCols(); ++c)
        points(0, c) = row(random), points(1, c) = col(random);
}

TEST(BundleLeaveOut, AScanWhoseMatchesFitNoPlacementIsLeftOutAndNamed)
{
    BundleScene scene = MakeScene(kRowOf3, 0.3f, 41);
    Scramble(scene, 2, 1);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);

    EXPECT_NE(log.find(" Image 2 (scan2.jpg) cannot be placed: after the adjustment its matches still lie "),
              std::string::npos)
        << log;
    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{0, 1}));
    EXPECT_EQ(adjuster.m_cameras[2].m_projection, "none");
    EXPECT_LT(RelativePlacementError(adjuster.m_cameras[1], adjuster.m_cameras[0], scene.truth[1], scene.truth[0]),
              1.0f);
}

TEST(BundleLeaveOut, WithoutTwoScansThatFitTogetherTheRunFailsClearly)
{
    BundleScene scene = MakeScene({{0, 0, 0}, {0.03f, -0.35f, 0.02f}}, 0.3f, 42);
    Scramble(scene, 1, 2);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    CPanoramaStatus status;
    CTempFolder folder;
    testing::internal::CaptureStderr();
    EXPECT_THROW(
        {
            try {
                adjuster.Create(scene.Matches(), BundleParams(folder.Path("")), status);
            } catch (const CEngineError& error) {
                EXPECT_NE(std::string(error.what()).find("No two of the scans can be placed together"),
                          std::string::npos);
                throw;
            }
        },
        CEngineError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be placed"), std::string::npos);
}

// A run resumed from a file in which the last scan lies half a turn off: the joint
// adjustment, given few iterations, does not turn it back, and the scan is left out
// instead of rendered where it was left.
TEST(BundleLeaveOut, AScanTheJointAdjustmentCannotPlaceIsLeftOut)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 43);
    CTempFolder folder;
    const std::string dir = folder.Path("");
    {
        std::vector<CImageFile<float>> files = scene.files;
        CBundleAdjust first(files);
        RecordingDialog dialog;
        RunCreate(first, scene, BundleParams(dir, true), dialog);
        CCamera& turned = first.m_cameras[2];
        turned.SetParam("rz", turned.GetParam("rz") + 3.14159265f);
        turned.UpdateParams();
        WriteCamerasFile(dir + PlacedCamerasFileName(3), first);
    }
    std::filesystem::remove(dir + FinalCamerasFileName());

    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust resumed(files);
    RecordingDialog dialog;
    const std::string log = RunCreate(resumed, scene, BundleParams(dir, false, {{"cameraBegin", "3"}, {"maxIterations", "3"}}), dialog);
    EXPECT_NE(log.find("read cameras file...\ndone\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Image 2 (scan2.jpg) does not fit the others: "), std::string::npos) << log;
    EXPECT_EQ(IncludedImages(resumed.m_included), (std::vector<int>{0, 1}));
    EXPECT_LT(resumed.ComputeResidual(resumed.m_cameras), 0.5f);
}

}  // namespace
