/*
 * Tests CBundleAdjust on synthetic scenes that MakeScene builds from a few camera poses with noisy
 * tracks. Each run goes through RunCreate, which returns the log text the tests search, while a
 * RecordingDialog keeps every (stage, count, max) status report and can cancel on a chosen one.
 * The checks cover recovered relative poses, how images are ordered and placed one by one before a
 * final joint adjustment, resuming and stopping through cameraBegin and cameraEnd, the cameras
 * files that writeToFile leaves, reuse or rejection of a finished cameras file, cancellation, and
 * the errors and log messages for groups that cannot be fully placed. Runs that compare files
 * share one CTempFolder, and a finished file from an earlier run changes what the next run in that
 * folder does.
 */
#include "BundleAdjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BundleRun.h"
#include "BundleScene.h"
#include "TempFolder.h"

namespace {

// Judging by the overlap comments further down, the second component spaces images along a row and
// the third moves them across it. The grid uses both, and the middle values add small offsets.
const std::vector<ScenePose> kRowOf3 = {{0, 0, 0}, {0.03f, -0.35f, 0.02f}, {-0.02f, -0.7f, -0.01f}};
const std::vector<ScenePose> kGrid2x2 = {{0, 0, 0}, {0.02f, -0.4f, 0}, {-0.03f, 0.01f, -0.3f}, {0.01f, -0.4f, -0.3f}};
const std::vector<ScenePose> kRowOf5 = {
    {0, 0, 0}, {0.02f, -0.3f, 0.01f}, {-0.01f, -0.6f, 0}, {0.03f, -0.9f, -0.02f}, {0, -1.2f, 0.01f}};

// Rotation angle and translation (in pixels) of camera a's pose relative to b's.
struct RelativePose {
    float angle, tx, ty;
};

RelativePose Relative(const CCamera& a, const CCamera& b)
{
    // m = a.M * b.Minv maps b's frame into a's. The angle comes from its upper-left 2x2, and the
    // translation is the third column divided by m[2][2], scaled to pixels by a's "f" parameter.
    // Two identical cameras give the identity, so angle, tx and ty are all 0.
    float m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            m[r][c] = 0;
            for (int k = 0; k < 3; ++k)
                m[r][c] += a.m_M(r, k) * b.m_Minv(k, c);
        }
    const float f = a.GetParam("f");
    return {static_cast<float>(std::atan2(m[1][0], m[0][0])), f * m[0][2] / m[2][2], f * m[1][2] / m[2][2]};
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RecoveryCase {
    const char* name;
    std::vector<ScenePose> poses;
    unsigned seed;
};

// Makes gtest print a case by its name instead of by its bytes.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class BundleRecoveryTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(BundleRecoveryTest, RecoversRelativePosesFromNoisyTracks)
{
    // 0.3f and the seed are passed straight to MakeScene, so each case sees a fixed scene.
    const BundleScene scene = MakeScene(GetParam().poses, 0.3f, GetParam().seed);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    // BundleParams picks the output folder, and the temporary folder keeps runs from seeing each
    // other's cameras files.
    RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);

    const int n = scene.nImages();
    ASSERT_EQ(IncludedImages(adjuster.m_included).size(), static_cast<size_t>(n));
    // All images must be placed, the final residual must be under 0.5, and every ordered pair of
    // cameras must match the true relative pose within 1e-3 radians and 0.5 pixels.
    EXPECT_LT(adjuster.ComputeResidual(adjuster.m_cameras), 0.5f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j)
                continue;
            const RelativePose found = Relative(adjuster.m_cameras[i], adjuster.m_cameras[j]);
            const RelativePose truth = Relative(scene.truth[i], scene.truth[j]);
            EXPECT_NEAR(found.angle, truth.angle, 1e-3) << i << " from " << j;
            EXPECT_NEAR(found.tx, truth.tx, 0.5) << i << " from " << j;
            EXPECT_NEAR(found.ty, truth.ty, 0.5) << i << " from " << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BundleRecoveryTest,
                         testing::Values(RecoveryCase{"RowOf3", kRowOf3, 11}, RecoveryCase{"Grid2x2", kGrid2x2, 12},
                                         RecoveryCase{"RowOf5", kRowOf5, 13}),
                         [](const testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

// A pair accepted on a wrong model: `count` matches joining the first and the last
// image of a row, which do not overlap, at unrelated places.
void AddWrongPair(BundleScene& scene, int a, int b, int count, unsigned seed)
{
    // Each added match puts a random point, at least 10 pixels inside the scan, into both images.
    // It forms a two-observation track (image, point index), adds the matching (track, point
    // index) entry to each image's visible list, and raises the pair's count in both directions so
    // the counts stay symmetric.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(10.0f, BundleScene::kRows - 10.0f),
        col(10.0f, BundleScene::kCols - 10.0f);
    for (int k = 0; k < count; ++k) {
        const int t = static_cast<int>(scene.tracks.size());
        Track track;
        for (int image : {a, b}) {
            CMatrix<float>& points = scene.points[image];
            // The 2-row point matrix is copied into one a column wider, and the new point goes
            // into its last column.
            CMatrix<float> grown(2, points.nCols() + 1);
            for (int c = 0; c < points.nCols(); ++c)
                grown(0, c) = points(0, c), grown(1, c) = points(1, c);
            grown(0, points.nCols()) = row(random);
            grown(1, points.nCols()) = col(random);
            points = grown;
            CMatrix<int> observation(2, 1), seen(2, 1);
            observation[0] = image;
            observation[1] = points.nCols() - 1;
            seen[0] = t;
            seen[1] = points.nCols() - 1;
            track.push_back(observation);
            scene.visible[image].push_back(seen);
        }
        scene.tracks.push_back(track);
        ++scene.counts(a, b);
        ++scene.counts(b, a);
    }
}

// The joint adjustment drops matches far from where all the others place them; left
// in, their pull spreads over the whole row and bends it.
TEST(BundleAdjustTest, MatchesOfAWrongPairDoNotBendTheGroup)
{
    // The scene is built with an extra 600 in the MakeScene call, so the genuine matches far
    // outnumber the six wrong ones.
    BundleScene scene = MakeScene(kRowOf5, 0.3f, 21, 600);
    AddWrongPair(scene, 0, 4, 6, 22);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);
    ASSERT_EQ(IncludedImages(adjuster.m_included).size(), 5u) << log;
    // The log must report all six added matches as left out, and every camera must still sit
    // within tolerance of image 0.
    EXPECT_NE(log.find(" Left out 6 matches more than "), std::string::npos) << log;
    for (int i = 1; i < 5; ++i) {
        const RelativePose found = Relative(adjuster.m_cameras[i], adjuster.m_cameras[0]);
        const RelativePose truth = Relative(scene.truth[i], scene.truth[0]);
        EXPECT_NEAR(found.angle, truth.angle, 1e-3) << i;
        EXPECT_NEAR(found.tx, truth.tx, 0.5) << i;
        EXPECT_NEAR(found.ty, truth.ty, 0.5) << i;
    }
}

TEST(BundleAdjustTest, TakesTheMatchersRecords)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 17);
    // The same scene records are copied into a CMultiImageMatch so that Create can read them the
    // way the matcher supplies them.
    CMultiImageMatch match;
    match.m_nImages = scene.nImages();
    match.m_counts = scene.counts;
    match.m_tracks = scene.tracks;
    match.m_visible = scene.visible;
    match.m_interestPoints = scene.points;
    match.m_components.m_components = scene.components;
    match.m_images = scene.files;
    CTempFolder folder;
    const CParameter params = BundleParams(folder.Path(""));

    CBundleAdjust fromMatcher(match.m_images);
    CPanoramaStatus status;
    testing::internal::CaptureStderr();
    // Create's stderr output is captured and thrown away. Both adjusters must then serialise
    // identically.
    fromMatcher.Create(match, params, status);
    testing::internal::GetCapturedStderr();
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust fromRecords(files);
    RecordingDialog dialog;
    RunCreate(fromRecords, scene, params, dialog);

    std::ostringstream a, b;
    a << fromMatcher;
    b << fromRecords;
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(IncludedImages(fromMatcher.m_included).size(), 3u);
}

TEST(BundleAdjustTest, TwoImagesReportOnePlacementThenTheFinalAdjustment)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {0.02f, -0.4f, 0.01f}}, 0.3f, 3);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);

    // The first two reports are (3, 2, 2) and (4, 0, 3). Every later report is stage 7, with count
    // r-2 times the track count against a maximum of ten times it, so one report is made per
    // iteration starting at count 0.
    ASSERT_GE(dialog.reports.size(), 3u);
    EXPECT_EQ(dialog.reports[0], (StatusReport{3, 2, 2}));
    EXPECT_EQ(dialog.reports[1], (StatusReport{4, 0, 3}));
    // Progress inside iterations is reported for the final adjustment only.
    const int nTracks = static_cast<int>(scene.tracks.size());
    for (size_t r = 2; r < dialog.reports.size(); ++r) {
        EXPECT_EQ(dialog.reports[r].stage, 7);
        EXPECT_EQ(dialog.reports[r].count, static_cast<int>(r - 2) * nTracks);
        EXPECT_EQ(dialog.reports[r].max, 10 * nTracks);
    }
}

TEST(BundleAdjustTest, PlacesTheMostMatchedImageFirstThenItsBestPartner)
{
    // Image 2 lies between 0 and 1 and shares the most matches; 1 overlaps it more than 0.
    const BundleScene scene = MakeScene({{0, 0, 0}, {0, -0.6f, 0}, {0, -0.35f, 0}}, 0.3f, 4);
    // This check confirms the overlap the test relies on before running.
    ASSERT_GT(scene.counts(2, 1), scene.counts(2, 0));
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    // With cameraEnd 2, only the first image and its partner are placed, so the included set shows
    // which two were chosen. Image 0 is left unplaced with projection "none".
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path(""), false, {{"cameraEnd", "2"}}), dialog);

    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{1, 2}));
    EXPECT_EQ(adjuster.m_params.Gets("resultsName"), "00_im01");
    EXPECT_EQ(adjuster.m_cameras[0].m_projection, "none");
    EXPECT_NE(log.find("[ Final bundle adjustment ]"), std::string::npos);
}

TEST(BundleAdjustTest, CameraEndStopsPlacingAndWritesNoFinishedFile)
{
    const BundleScene scene = MakeScene(kRowOf5, 0.3f, 5);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string dir = folder.Path("");
    RunCreate(adjuster, scene, BundleParams(dir, true, {{"cameraEnd", "2"}}), dialog);

    EXPECT_EQ(IncludedImages(adjuster.m_included).size(), 2u);
    // Stopping after the second image leaves one stage 3 report for image 2 of 5 and its
    // cameras002 file. No finished cameras.txt is written.
    EXPECT_EQ(dialog.Stage(3), (std::vector<StatusReport>{{3, 2, 5}}));
    EXPECT_EQ(dialog.Stage(4), (std::vector<StatusReport>{{4, 0, 3}}));
    EXPECT_TRUE(std::filesystem::exists(dir + "cameras\\cameras002.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "cameras\\cameras.txt"));
}

TEST(BundleAdjustTest, CameraBeginResumesFromItsFileOrStartsAfresh)
{
    const BundleScene scene = MakeScene(kRowOf5, 0.3f, 6);
    CTempFolder folder;
    const std::string dir = folder.Path("");
    {
        std::vector<CImageFile<float>> files = scene.files;
        CBundleAdjust first(files);
        RecordingDialog dialog;
        // The first run places three images and writes cameras003.txt into the shared folder.
        RunCreate(first, scene, BundleParams(dir, true, {{"cameraEnd", "3"}}), dialog);
        ASSERT_TRUE(std::filesystem::exists(dir + "cameras\\cameras003.txt"));
    }

    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust resumed(files);
    RecordingDialog dialog;
    // With cameraBegin 3, the resumed run reads that file and reports stage 3 only for images 4
    // and 5. It then places all five with a residual under 0.5.
    const std::string log = RunCreate(resumed, scene, BundleParams(dir, false, {{"cameraBegin", "3"}}), dialog);
    EXPECT_NE(log.find("read cameras file...\ndone\n"), std::string::npos);
    EXPECT_EQ(dialog.Stage(3), (std::vector<StatusReport>{{3, 4, 5}, {3, 5, 5}}));
    EXPECT_EQ(IncludedImages(resumed.m_included).size(), 5u);
    EXPECT_LT(resumed.ComputeResidual(resumed.m_cameras), 0.5f);

    // In an empty folder the same cameraBegin finds no file, places from image 2 again, and makes
    // four stage 3 reports starting at (3, 2, 5).
    CTempFolder empty;
    std::vector<CImageFile<float>> moreFiles = scene.files;
    CBundleAdjust afresh(moreFiles);
    RecordingDialog freshDialog;
    const std::string freshLog =
        RunCreate(afresh, scene, BundleParams(empty.Path(""), false, {{"cameraBegin", "3"}}), freshDialog);
    EXPECT_EQ(freshLog.find("read cameras file"), std::string::npos);
    EXPECT_EQ(freshDialog.Stage(3).size(), 4u);
    EXPECT_EQ(freshDialog.Stage(3).front(), (StatusReport{3, 2, 5}));
}

TEST(BundleAdjustTest, ResumingWithTheWholeGroupPlacedDrawsWithoutAnImageName)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 18);
    CTempFolder folder;
    const std::string dir = folder.Path("");
    {
        std::vector<CImageFile<float>> files = scene.files;
        CBundleAdjust first(files);
        RecordingDialog dialog;
        RunCreate(first, scene, BundleParams(dir, true), dialog);
    }
    // Removing the finished file stops the next run from reading it. Only cameras003.txt, with all
    // three images placed, is left to resume from.
    std::filesystem::remove(dir + "cameras\\cameras.txt");

    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust resumed(files);
    RecordingDialog dialog;
    const std::string log = RunCreate(
        resumed, scene, BundleParams(dir, false, {{"cameraBegin", "3"}, {"drawResiduals", "1"}}), dialog);
    EXPECT_NE(log.find("read cameras file...\ndone\n"), std::string::npos);
    // Nothing remains to place, so no stage 3 report is made and the results are named "final".
    EXPECT_EQ(dialog.Stage(3).size(), 0u);
    EXPECT_EQ(resumed.m_params.Gets("resultsName"), "final");
    // The scene's files hold no pixels: each drawing is skipped with a message.
    EXPECT_NE(log.find("DrawResiduals -- no pixels for scan0.jpg"), std::string::npos);
}

class InitPairwiseTest : public testing::TestWithParam<bool> {};

// Which images the third image's own optimisation uses shows in the images it draws
// (skipped here, as the scene's files hold no pixels).
TEST_P(InitPairwiseTest, ChoosesTheReferenceImagesOfEachNewImage)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 19);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log = RunCreate(
        adjuster, scene,
        BundleParams(folder.Path(""), false, {{"initPairwise", GetParam() ? "1" : "0"}, {"drawResiduals", "1"}}),
        dialog);

    // The log slice covers the third image's own step, from its header to the final adjustment.
    // drawn collects the images named in that slice's skipped-drawing messages.
    const size_t from = log.find("[ Image 3 of 3 ]");
    const std::string third = log.substr(from, log.find("[ Final bundle adjustment ]") - from);
    std::vector<int> drawn;
    for (int i = 0; i < 3; ++i)
        if (third.find("no pixels for scan" + std::to_string(i) + ".jpg") != std::string::npos)
            drawn.push_back(i);
    // Image 1 overlaps both others and is placed first; 0 and 2 overlap a little.
    EXPECT_EQ(drawn, GetParam() ? (std::vector<int>{1, 2}) : (std::vector<int>{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Modes, InitPairwiseTest, testing::Bool());

TEST(BundleAdjustTest, JointEachIterOptimisesAllPlacedImagesEveryNthImage)
{
    const BundleScene scene = MakeScene(kRowOf5, 0.3f, 7);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log =
        RunCreate(adjuster, scene, BundleParams(folder.Path(""), false, {{"jointEachIter", "2"}}), dialog);

    // steps keeps the image headers and the joint-optimisation lines in log order. With
    // jointEachIter 2, a joint step follows images 2 and 4 only.
    std::vector<std::string> steps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[ Image") != std::string::npos)
            steps.push_back(line.substr(line.find("[ Image")));
        if (line == " Optimise all images")
            steps.push_back("joint");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"[ Image 2 of 5 ]", "joint", "[ Image 3 of 5 ]", "[ Image 4 of 5 ]",
                                               "joint", "[ Image 5 of 5 ]"}));
}

TEST(BundleAdjustTest, WriteToFileLeavesTheCamerasFilesOfEveryStep)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 8);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string dir = folder.Path("");
    RunCreate(adjuster, scene, BundleParams(dir, true), dialog);

    // Each placing step from the second image on writes a numbered cameras file and a
    // first-iteration file. The end of the run writes cameras.txt, and the first image, placed
    // alone, gets no file.
    for (const char* name : {"cameras\\cameras002.txt", "cameras\\cameras003.txt", "cameras\\cameras.txt",
                             "iteration\\cameras002_it00.txt", "iteration\\cameras003_it00.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir + "cameras\\cameras001.txt"));

    // The finished file holds this adjuster's cameras set.
    std::ostringstream written;
    written << adjuster;
    EXPECT_EQ(FileText(dir + "cameras\\cameras.txt"), written.str());
    // The file after the second image holds two placed images.
    std::vector<CImageFile<float>> moreFiles = scene.files;
    CBundleAdjust second(moreFiles);
    std::ifstream in(dir + "cameras\\cameras002.txt");
    in >> second;
    EXPECT_EQ(IncludedImages(second.m_included).size(), 2u);
}

TEST(BundleAdjustTest, AFittingFinishedFileReplacesTheAdjustment)
{
    CTempFolder folder;
    const std::string dir = folder.Path("");
    std::string finished;
    {
        const BundleScene earlier = MakeScene(kRowOf3, 0.3f, 9);
        std::vector<CImageFile<float>> files = earlier.files;
        CBundleAdjust first(files);
        RecordingDialog dialog;
        RunCreate(first, earlier, BundleParams(dir, true), dialog);
        finished = FileText(dir + "cameras\\cameras.txt");
    }

    // Other noise would give other cameras: the ones held come from the file.
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 99);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    const std::string log = RunCreate(adjuster, scene, BundleParams(dir, false), dialog);
    EXPECT_NE(log.find("[ Read final cameras ]"), std::string::npos);
    EXPECT_EQ(log.find("[ Image"), std::string::npos);
    // Reading the finished file skips placing entirely, so the dialog receives no report.
    EXPECT_TRUE(dialog.reports.empty());
    std::ostringstream read;
    read << adjuster;
    EXPECT_EQ(read.str(), finished);
}

struct MisfitCase {
    const char* name;
    std::vector<ScenePose> otherRun;  // the run that left the file, empty: damaged text
    int otherCameraEnd;
    // The default applies when a case gives only three values.
    int rows = BundleScene::kRows;  // of this run's scans
};

void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }

class MisfitFinishedFileTest : public testing::TestWithParam<MisfitCase> {};

TEST_P(MisfitFinishedFileTest, IsIgnoredAndTheAdjustmentRuns)
{
    CTempFolder folder;
    const std::string dir = folder.Path("");
    const MisfitCase& c = GetParam();
    if (c.otherRun.empty()) {
        // Truncated text stands in for a damaged cameras file.
        std::ofstream(dir + "cameras\\cameras.txt") << "3\nrectilinear\n9\nf cx";
    } else {
        const BundleScene other = MakeScene(c.otherRun, 0.3f, 21);
        std::vector<CImageFile<float>> files = other.files;
        CBundleAdjust first(files);
        RecordingDialog dialog;
        RunCreate(first, other, BundleParams(dir, true, {{"cameraEnd", std::to_string(c.otherCameraEnd)}}), dialog);
        // A partial run leaves no finished file; stand its last placed file in for one.
        if (c.otherCameraEnd != 0)
            std::filesystem::copy_file(dir + "cameras\\cameras00" + std::to_string(c.otherCameraEnd) + ".txt",
                                       dir + "cameras\\cameras.txt");
        ASSERT_TRUE(std::filesystem::exists(dir + "cameras\\cameras.txt"));
    }

    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 22);
    std::vector<CImageFile<float>> files = scene.files;
    for (CImageFile<float>& file : files)
        file.m_sizes.front()[0] = c.rows;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    const std::string log = RunCreate(adjuster, scene, BundleParams(dir, false), dialog);
    // In every case the file is reported as not fitting and ignored. The full adjustment then
    // places all three images.
    EXPECT_NE(log.find("does not fit the images of this run; ignored"), std::string::npos);
    EXPECT_NE(log.find("[ Final bundle adjustment ]"), std::string::npos);
    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{0, 1, 2}));
    EXPECT_LT(adjuster.ComputeResidual(adjuster.m_cameras), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Files, MisfitFinishedFileTest,
                         testing::Values(MisfitCase{"OtherImageCount", {{0, 0, 0}, {0, -0.4f, 0}}, 0},
                                         MisfitCase{"NotTheWholeGroup", kRowOf3, 2},
                                         MisfitCase{"DamagedText", {}, 0},
                                         // As many scans, as large, but of another set.
                                         MisfitCase{"OtherScansOfTheSameSize",
                                                    {{0, 0, 0}, {-0.03f, 0.2f, -0.3f}, {0.02f, -0.3f, -0.35f}},
                                                    0},
                                         MisfitCase{"ScansOfAnotherSize", kRowOf3, 0, BundleScene::kRows + 20}),
                         [](const testing::TestParamInfo<MisfitCase>& info) { return info.param.name; });

TEST(BundleAdjustTest, CancelDuringTheFinalAdjustmentReturnsWithThePlacedCameras)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 10);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    // The cancel fires on the first stage 7 report, which is made before the first final
    // iteration.
    dialog.cancelWhen = [](const StatusReport& r) { return r.stage == 7; };
    CTempFolder folder;
    const std::string dir = folder.Path("");
    const std::string log = RunCreate(adjuster, scene, BundleParams(dir, true), dialog);

    // The cancel lands at the next check: at most the iteration under way finishes.
    const std::string final = log.substr(log.find("[ Final bundle adjustment ]"));
    // After the cancel no finished file is written, yet the cameras placed before the final
    // adjustment stay in place with a residual under 0.5.
    EXPECT_LE(CountOf(final, "ComputeResidual initial error"), 1);
    EXPECT_EQ(dialog.Stage(7).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir + "cameras\\cameras.txt"));
    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{0, 1, 2}));
    EXPECT_LT(adjuster.ComputeResidual(adjuster.m_cameras), 0.5f);
}

TEST(BundleAdjustTest, CancelBeforeAnImageStopsPlacing)
{
    const BundleScene scene = MakeScene(kRowOf5, 0.3f, 14);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    // Cancelling on the report for image 3 of 5 leaves two stage 3 reports, no stage 4 report and
    // no final adjustment.
    dialog.cancelWhen = [](const StatusReport& r) { return r.stage == 3 && r.count == 3; };
    CTempFolder folder;
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);

    EXPECT_EQ(dialog.Stage(3).size(), 2u);
    EXPECT_TRUE(dialog.Stage(4).empty());
    EXPECT_EQ(log.find("[ Final bundle adjustment ]"), std::string::npos);
}

TEST(BundleAdjustTest, AGroupNumberBeyondTheGroupsIsAClearError)
{
    const BundleScene scene = MakeScene(kRowOf3, 0.3f, 15);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    CPanoramaStatus status;
    CTempFolder folder;
    try {
        // The scene has a single group, so group number 1 is out of range. Create must throw
        // CEngineError with this exact message, and FAIL catches the case where it returns
        // instead.
        adjuster.Create(scene.Matches(), BundleParams(folder.Path(""), false, {{"componentNum", "1"}}), status);
        FAIL() << "no error";
    } catch (const CEngineError& error) {
        EXPECT_STREQ(error.what(), "CBundleAdjust -- componentNum 1 is not one of the 1 groups of overlapping images");
    }
}

TEST(BundleAdjustTest, PlacingStopsWhenNoFurtherImageOverlaps)
{
    // A group whose third image shares no track with the others (as a stale group list
    // could give): the two that overlap are placed and adjusted.
    BundleScene scene = MakeScene({{0, 0, 0}, {0, -0.4f, 0}, {0, -5, 0}}, 0.3f, 16);
    // The third image at -5 is far from both others, so they share no match at all.
    ASSERT_EQ(scene.counts(2, 0) + scene.counts(2, 1), 0);
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string dir = folder.Path("");
    const std::string log = RunCreate(adjuster, scene, BundleParams(dir, true), dialog);

    EXPECT_NE(log.find("No further image of the group overlaps the placed ones"), std::string::npos);
    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{0, 1}));
    // Placing stops after two images, the final adjustment still reports once as stage 4, and no
    // finished file is written.
    EXPECT_EQ(dialog.Stage(4).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir + "cameras\\cameras.txt"));
}

}  // namespace

namespace {

TEST(BundleAdjustTest, AnImageWithoutUsableTracksIsLeftOutNotStackedOnItsNeighbour)
{
    // The counts link image 2 to the others, but every track through it was dropped
    // (as tracks through two points of one image are): nothing can place it.
    BundleScene scene = MakeScene(kRowOf3, 0.3f, 17);
    // The counts still link image 2 to image 1.
    ASSERT_GT(scene.counts(1, 2), 0);
    std::vector<Track> kept;
    // Every observation in image 2 is removed, and tracks left with fewer than two observations
    // are dropped. The visible lists are then rebuilt from the remaining tracks so that they agree
    // with the new track indices.
    for (Track track : scene.tracks) {
        track.erase(std::remove_if(track.begin(), track.end(), [](const CMatrix<int>& o) { return o[0] == 2; }),
                    track.end());
        if (track.size() >= 2)
            kept.push_back(track);
    }
    scene.tracks = kept;
    scene.visible.assign(3, {});
    for (int t = 0; t < static_cast<int>(scene.tracks.size()); ++t)
        for (const CMatrix<int>& o : scene.tracks[t]) {
            CMatrix<int> seen(2, 1);
            seen[0] = t, seen[1] = o[1];
            scene.visible[o[0]].push_back(seen);
        }
    std::vector<CImageFile<float>> files = scene.files;
    CBundleAdjust adjuster(files);
    RecordingDialog dialog;
    CTempFolder folder;
    const std::string log = RunCreate(adjuster, scene, BundleParams(folder.Path("")), dialog);

    EXPECT_NE(log.find("Image 2 shares no usable track with the placed images; left out"), std::string::npos) << log;
    EXPECT_EQ(IncludedImages(adjuster.m_included), (std::vector<int>{0, 1}));
    // Image 1 keeps its true pose relative to image 0, which shows image 2 was left out and not
    // placed on top of it.
    const RelativePose placed = Relative(adjuster.m_cameras[1], adjuster.m_cameras[0]);
    const RelativePose truth = Relative(scene.truth[1], scene.truth[0]);
    EXPECT_NEAR(placed.tx, truth.tx, 0.5f);
    EXPECT_NEAR(placed.ty, truth.ty, 0.5f);
}

}  // namespace
