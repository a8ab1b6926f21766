/*
 * Exercises the MorvStitch driver on small generated scan sets. Each test adds scan paths with
 * AddImage, runs ManageStitching with caller-owned error and warning strings, and checks the
 * strings, the output path and the scans' folder. Recorder and Record collect every percentage
 * that the driver's progress callback reports, and can cancel the run from inside it. Other tests
 * drive CPanoramaStatus::Update by hand to check the stage arithmetic, or cancel from a second
 * thread.
 */
#include "MorvStitch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "EngineError.h"
#include "PanoramaStatus.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The fixed seed makes every call with the same counts produce the same scans, so expected names
// and percentages do not vary between runs; `unrelated` adds scans that overlap none of the
// pieces.
scangen::ScanSet SmallSet(const CTempFolder& folder, int pieces, int unrelated = 0)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.unrelated = unrelated;
    options.seed = 5;
    return scangen::MakeScanSet(folder.path().string(), options);
}

// Sorted so that two listings compare equal regardless of the order the directory iterator yields.
std::vector<std::string> FolderEntries(const CTempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects each reported percentage in order. With cancelAtFirst set, `driver` must point at the
// running driver, because the first report cancels it.
struct Recorder {
    MorvStitch* driver = nullptr;
    std::vector<int> percents;
    bool cancelAtFirst = false;
};

// Matches the callback's (percent, user data) signature; `data` is the Recorder passed to
// SetProgressCallback.
void Record(int percent, void* data)
{
    Recorder& recorder = *static_cast<Recorder*>(data);
    recorder.percents.push_back(percent);
    if (recorder.cancelAtFirst)
        recorder.driver->CancelStitching();
}

TEST(MorvStitch, StitchesTheScansInNameOrderAndReportsTheShareOfTheRunReached)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 3);
    const std::vector<std::string> paths = set.PiecePaths();  // scan_01, scan_02, scan_03

    MorvStitch driver;
    Recorder recorder;
    recorder.driver = &driver;
    driver.SetProgressCallback(Record, &recorder);
    driver.CancelStitching();  // no run yet: nothing to cancel, nothing remembered
    // Added out of order, so the check on m_images shows the driver sorts the scans by name.
    for (int i : {1, 0, 2})
        driver.AddImage(paths[i]);
    std::string error, warning;
    ASSERT_TRUE(driver.ManageStitching(error, warning));
    driver.CancelStitching();  // the run is over

    EXPECT_EQ(error, "");
    EXPECT_EQ(warning, "");
    EXPECT_EQ(driver.m_images, paths);
    // The picture goes into the scans' folder, named "Stitch" plus the first and last scan names
    // joined by '-', with no extension between them.
    EXPECT_EQ(driver.GetOutputImage(), folder.Path("Stitchscan_01-scan_03.jpg"));
    EXPECT_EQ(driver.m_imageDir, folder.Path(""));
    EXPECT_TRUE(fs::exists(driver.GetOutputImage()));
    // The status object exists only during the run and is gone once ManageStitching returns.
    EXPECT_EQ(driver.m_statusDlg, nullptr);
    // Seven stages of equal weight: each scan's features are a third of the first.
    ASSERT_GE(recorder.percents.size(), 2u);
    // Each stage is 100/7 ≈ 14.29, and one scan's features are a third of that, 4.76, which gives
    // 4; two scans give 9.52, which gives 9. The numbers are cut, not rounded.
    EXPECT_EQ(recorder.percents[0], 4);
    EXPECT_EQ(recorder.percents[1], 9);
    EXPECT_GT(driver.m_stageTimes.matching, 0.0);
}

TEST(MorvStitch, TwoScansReportEachScansFeaturesAsHalfAStageAndStepByAnEleventh)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 2);
    MorvStitch driver;
    Recorder recorder;
    driver.SetProgressCallback(Record, &recorder);
    for (const std::string& path : set.PiecePaths())
        driver.AddImage(path);
    std::string error, warning;
    ASSERT_TRUE(driver.ManageStitching(error, warning));
    ASSERT_GE(recorder.percents.size(), 2u);
    // With two scans, each scan's features are half a stage: 14.29 / 2 = 7.14 gives 7, and 14.29
    // gives 14.
    EXPECT_EQ(recorder.percents[0], 7);
    EXPECT_EQ(recorder.percents[1], 14);
    // The step is 100/(4n + 3) with n = 2, so 100/11.
    EXPECT_FLOAT_EQ(driver.m_progressStep, 100.0f / 11.0f);
}

// However often a stage reports (the final adjustment does so every 2500 points of
// every iteration), the percentage is how far the run has come: a run that fails in
// the adjustment or while drawing the picture says so, not 99.
TEST(MorvStitch, ManyReportsOfOneStageDoNotRunAheadOfTheRun)
{
    const int scans = 6;
    MorvStitch driver;
    // With n = 6 this is 100/27. The test sets it directly because no real run takes place.
    driver.m_progressStep = 100.0f / (4 * scans + 3);  // as a run of six scans sets it
    Recorder recorder;
    driver.SetProgressCallback(Record, &recorder);
    CPanoramaStatus status;
    // No parent window; Update calls reach the driver's callback through the status object.
    status.Create(nullptr, &driver);
    for (EStitchingStage stage : {eStageFeatures, eStageMatching, eStageRansac, eStageBundleImage})
        for (int i = 1; i <= scans; ++i)
            status.Update(stage, i, scans);
    // Four complete stages of seven: 4 × 100/7 = 57.14, which gives 57.
    EXPECT_EQ(recorder.percents.back(), 57);  // four stages of seven
    status.Update(eStageBundleFinal, 0, 3);
    for (int point = 0; point < 400; ++point)
        status.Update(eStageOptimise, point, 400);
    // Four hundred optimisation reports add only one stage: 5 × 100/7 = 71.43, which gives 71.
    EXPECT_EQ(recorder.percents.back(), 71);  // the adjustment done
    status.Update(eStageRenderImage, 1, scans);
    // One sixth of the render stage on top: 71.43 + 14.29/6 = 73.81, which gives 73.
    EXPECT_EQ(recorder.percents.back(), 73);
    for (std::size_t i = 1; i < recorder.percents.size(); ++i)
        ASSERT_GE(recorder.percents[i], recorder.percents[i - 1]) << "report " << i;
    for (int i = 1; i <= scans; ++i)
        status.Update(eStageBlendBand, i, scans);
    // The blend bands would carry the total to 100 or beyond; the report stops at 99 until
    // ProgressIncrement.
    EXPECT_EQ(recorder.percents.back(), 99);  // at most, until the picture is there
}

// The engine reports more often than 4n + 3 times; what the shells show must still
// rise to 100 and never go back, and reach 100 only once the picture is there.
TEST(MorvStitch, ProgressRisesWithoutPassing100AndCompletesAfterThePicture)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 4);
    const std::vector<std::string> pieces = set.PiecePaths();
    // Two, three and four scans, and one scan given twice.
    const std::vector<std::vector<std::string>> requests = {
        {pieces[0], pieces[1]},
        {pieces[0], pieces[1], pieces[2]},
        pieces,
        {pieces[0], pieces[0]},
    };
    for (const std::vector<std::string>& scans : requests) {
        SCOPED_TRACE(scans.size());
        MorvStitch driver;
        Recorder recorder;
        driver.SetProgressCallback(Record, &recorder);
        for (const std::string& path : scans)
            driver.AddImage(path);
        std::string error, warning;
        ASSERT_TRUE(driver.ManageStitching(error, warning));
        ASSERT_EQ(error, "");
        ASSERT_FALSE(recorder.percents.empty());
        EXPECT_GE(recorder.percents.front(), 0);
        for (std::size_t i = 0; i < recorder.percents.size(); ++i) {
            EXPECT_LE(recorder.percents[i], 99) << "report " << i;
            if (i > 0) {
                EXPECT_GE(recorder.percents[i], recorder.percents[i - 1]) << "report " << i;
            }
        }
        // Only this call lifts the last report from at most 99 to 100.
        driver.ProgressIncrement();  // as the shells do once the thumbnail is there
        EXPECT_EQ(recorder.percents.back(), 100);
    }
}

// A request that cannot stitch says so; it never answers as a success or with
// another run's picture.
TEST(MorvStitch, FewerThanTwoScansEndWithTooFewScansAndNoPicture)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 2);
    const std::vector<std::string> pieces = set.PiecePaths();
    MorvStitch driver;
    Recorder recorder;
    driver.SetProgressCallback(Record, &recorder);
    for (const std::string& path : pieces)
        driver.AddImage(path);
    std::string error, warning;
    ASSERT_TRUE(driver.ManageStitching(error, warning));
    ASSERT_EQ(error, "");
    ASSERT_NE(driver.GetOutputImage(), "");

    // Reuses a driver that has just produced a picture. With zero or one scan the result is still
    // true, but the error is kTooFewScans, the earlier output path is cleared, and no progress is
    // reported.
    for (const std::size_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        driver.m_images.assign(pieces.begin(), pieces.begin() + count);
        recorder.percents.clear();
        error.clear();
        warning.clear();
        EXPECT_TRUE(driver.ManageStitching(error, warning));
        EXPECT_EQ(error, MorvStitch::kTooFewScans);
        EXPECT_EQ(warning, "");
        EXPECT_EQ(driver.GetOutputImage(), "");
        EXPECT_TRUE(recorder.percents.empty());
    }
}

TEST(MorvStitch, KeepsAWarningTheCallerAlreadySet)
{
    CTempFolder folder;
    // Three overlapping pieces plus one unrelated scan that cannot join the picture.
    const scangen::ScanSet set = SmallSet(folder, 3, 1);
    for (const char* callerWarning : {"", "from the caller"}) {
        MorvStitch driver;
        for (const std::string& path : set.PiecePaths())
            driver.AddImage(path);
        driver.AddImage(set.UnrelatedPaths().front());
        std::string error, warning = callerWarning;
        ASSERT_TRUE(driver.ManageStitching(error, warning));
        EXPECT_EQ(error, "");
        // "insufficient_overlap" is written only into an empty warning; a warning the caller
        // already set is kept.
        EXPECT_EQ(warning, *callerWarning ? callerWarning : "insufficient_overlap");
        EXPECT_TRUE(fs::exists(driver.GetOutputImage()));
    }
}

// The groups may hold a scan that the adjustment then leaves out (here by the
// setting that stops placing early): the picture lacks it, and the caller is told.
TEST(MorvStitch, AScanTheAdjustmentLeavesOutIsAWarningToo)
{
    CTempFolder app, scans;
    const scangen::ScanSet set = SmallSet(scans, 3);
    // The setting stops camera placement early, so the adjustment drops a scan that the groups
    // still held.
    std::ofstream(app.Path("params.txt")) << "bundle_cameraEnd 2\n";
    MorvStitch driver;
    // The driver is given a path inside the folder that holds params.txt.
    std::string appDir = app.Path("program");
    driver.SetAppDirectory(appDir);
    for (const std::string& path : set.PiecePaths())
        driver.AddImage(path);
    std::string error, warning;
    // Keeps the driver's printed lines out of the test log.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(driver.ManageStitching(error, warning));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "");
    EXPECT_EQ(warning, "insufficient_overlap");
    EXPECT_TRUE(fs::exists(driver.GetOutputImage()));
}

// params.txt is optional beside the shells: only one that is there and cannot be
// opened (a link that leads nowhere) is worth a line.
TEST(MorvStitch, SaysNothingOfAParamsFileThatIsSimplyNotThere)
{
    CTempFolder scans;
    const scangen::ScanSet set = SmallSet(scans, 2);
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling);
        CTempFolder app;
        if (dangling)
            fs::create_symlink(app.Path("nowhere.txt"), app.Path("params.txt"));
        MorvStitch driver;
        driver.SetAppDirectory(app.Path("program"));
        for (const std::string& path : set.PiecePaths())
            driver.AddImage(path);
        std::string error, warning;
        testing::internal::CaptureStdout();
        const bool returned = driver.ManageStitching(error, warning);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(returned);
        // The message appears exactly when the link dangles, and not when the file is just absent.
        EXPECT_EQ(printed.find("Could not open input file") != std::string::npos, dangling) << printed;
    }
}

TEST(MorvStitch, NoOverlapWritesNothingAndLeavesTheWarningAlone)
{
    CTempFolder folder;
    // One piece and one unrelated scan share nothing. The run still returns true, but writes no
    // file and sets only the error.
    const scangen::ScanSet set = SmallSet(folder, 1, 1);
    MorvStitch driver;
    driver.AddImage(set.PiecePaths().front());
    driver.AddImage(set.UnrelatedPaths().front());
    std::string error, warning = "untouched";
    const std::vector<std::string> before = FolderEntries(folder);
    EXPECT_TRUE(driver.ManageStitching(error, warning));
    EXPECT_EQ(error, "no_overlap");
    EXPECT_EQ(warning, "untouched");
    EXPECT_EQ(FolderEntries(folder), before);
}

TEST(MorvStitch, NeverWritesOverOneOfItsScans)
{
    // An earlier picture of A and Z stitched again with them takes its own name.
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 2);
    const std::vector<std::string> pieces = set.PiecePaths();
    // After the renames and the copy, the name order is A, StitchA-Z, Z, so the output name
    // StitchA-Z.jpg is one of the inputs.
    fs::rename(pieces[0], folder.Path("A.jpg"));
    fs::rename(pieces[1], folder.Path("Z.jpg"));
    fs::copy_file(folder.Path("Z.jpg"), folder.Path("StitchA-Z.jpg"));
    const std::string earlier = Contents(folder.Path("StitchA-Z.jpg"));
    const std::vector<std::string> before = FolderEntries(folder);

    MorvStitch driver;
    for (const char* name : {"Z.jpg", "StitchA-Z.jpg", "A.jpg"})
        driver.AddImage(folder.Path(name));
    std::string error, warning;
    // ADD_FAILURE, not FAIL, so the checks after the try still run if no exception comes.
    try {
        driver.ManageStitching(error, warning);
        ADD_FAILURE() << "the run went ahead";
    } catch (const CEngineError& e) {
        // The error names the scan that would be replaced, with its full path.
        EXPECT_NE(std::string(e.what()).find("would replace the scan " + folder.Path("StitchA-Z.jpg")),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Contents(folder.Path("StitchA-Z.jpg")), earlier);
    EXPECT_EQ(FolderEntries(folder), before);
}

TEST(MorvStitch, CancelAtTheFirstReportReturnsFalseAndLeavesTheEarlierPicture)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 2);
    // The same name this run would give its picture.
    const std::string earlier = folder.Path("Stitchscan_01-scan_02.jpg");
    std::ofstream(earlier) << "earlier picture";
    const std::vector<std::string> before = FolderEntries(folder);

    MorvStitch driver;
    Recorder recorder;
    recorder.driver = &driver;
    recorder.cancelAtFirst = true;
    driver.SetProgressCallback(Record, &recorder);
    for (const std::string& path : set.PiecePaths())
        driver.AddImage(path);
    std::string error, warning;
    // A cancel makes ManageStitching return false. The earlier file keeps its contents and no
    // other entry is left.
    EXPECT_FALSE(driver.ManageStitching(error, warning));
    EXPECT_EQ(Contents(earlier), "earlier picture");
    EXPECT_EQ(FolderEntries(folder), before);
    EXPECT_EQ(driver.m_statusDlg, nullptr);
}

TEST(MorvStitch, ACancelRacingTheEndOfTheRunTouchesNothingThatIsGone)
{
    CTempFolder folder;
    const scangen::ScanSet set = SmallSet(folder, 2);
    MorvStitch driver;
    for (const std::string& path : set.PiecePaths())
        driver.AddImage(path);
    // The thread keeps cancelling until the run returns, then 1000 times more against a driver
    // whose run is over.
    std::atomic<bool> running{true};
    std::thread canceller([&] {
        while (running)
            driver.CancelStitching();
        for (int i = 0; i < 1000; ++i)
            driver.CancelStitching();
    });
    std::string error, warning;
    const bool stitched = driver.ManageStitching(error, warning);
    running = false;
    canceller.join();
    // Whichever way the race goes, the picture exists exactly when the run reports success.
    EXPECT_EQ(fs::exists(driver.GetOutputImage()), stitched);
}

}  // namespace
