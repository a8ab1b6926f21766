/*
 * Checks how CPanoramaStatus records the stitching stage and sub-steps, and how it passes each
 * Update on to the progress driver and status dialog given to Create, when there are any. It also
 * checks how it turns a stage and count into the share of the work done, using a table of stage
 * times. CStatusDlg holds the cancel flag that the status reads.
 */
#include "PanoramaStatus.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace {

// Counts ProgressIncrement calls, so a test can see that the driver advanced once for each Update.
struct CountingDriver : CStitchProgress {
    int increments = 0;
    void ProgressIncrement() override { ++increments; }
};

// Keeps every UpdateProgress call's stage, count and maximum, in order.
struct RecordingDlg : CStatusDlg {
    std::vector<std::tuple<int, int, int>> reports;
    void UpdateProgress(int stage, int count, int max) override { reports.emplace_back(stage, count, max); }
};

TEST(PanoramaStatus, FreshRecordHasNoStageAndNoCancel)
{
    CPanoramaStatus status;
    EXPECT_EQ(status.m_subStep, 0);
    EXPECT_EQ(status.m_subStepCount, 1);
    EXPECT_EQ(status.m_stage, -1);
    EXPECT_FALSE(status.IsCanceled());
}

// Create accepts two nulls; Update must then still record the stage and reach for no driver or
// dialog.
TEST(PanoramaStatus, UpdateWithoutDriverOrDialogOnlyRecordsStage)
{
    CPanoramaStatus status;
    status.Create(nullptr, nullptr);
    status.Update(eStageRansac, 1, 4);
    EXPECT_EQ(status.m_stage, eStageRansac);
}

TEST(PanoramaStatus, EveryUpdateAdvancesDriverOnceAndReachesTheDialogHook)
{
    CountingDriver driver;
    RecordingDlg dlg;
    CPanoramaStatus status;
    status.Create(&dlg, &driver);

    status.Update(eStageFeatures, 1, 3);
    status.Update(eStageMatching, 2, 3);
    // Stage 7 is eStageOptimise, as the expected reports show; the dialog gets the raw count and
    // maximum, not a share.
    status.Update(eStageOptimise, 2500, 10000);

    EXPECT_EQ(driver.increments, 3);
    const std::vector<std::tuple<int, int, int>> expected{{0, 1, 3}, {1, 2, 3}, {7, 2500, 10000}};
    EXPECT_EQ(dlg.reports, expected);
}

// An eStageOptimise report leaves m_stage at the stage it came within, so optimiser progress
// counts inside that stage; any other stage replaces it.
TEST(PanoramaStatus, OptimiserReportsDoNotOverwriteTheRecordedStage)
{
    CPanoramaStatus status;
    status.Update(eStageBundleFinal, 0, 3);
    status.Update(eStageOptimise, 1, 2);
    EXPECT_EQ(status.m_stage, eStageBundleFinal);
    status.Update(eStageBlendBand, 1, 5);
    EXPECT_EQ(status.m_stage, eStageBlendBand);
}

TEST(PanoramaStatus, Update2StoresSubSteps)
{
    CPanoramaStatus status;
    status.Update2(3, 8);
    EXPECT_EQ(status.m_subStep, 3);
    EXPECT_EQ(status.m_subStepCount, 8);
}

TEST(PanoramaStatus, TimeTableWeighsStagesZeroToSixEqually)
{
    struct Case { int stage, time, cumulative; };
    // Stages 0 to 6 take 10 each, and the cumulative time is the sum of the earlier stages (stage
    // 3 gives 30). Stage 7 and out-of-range stages take 0, so the total is 70.
    const Case cases[] = {{0, 10, 0}, {3, 10, 30}, {6, 10, 60}, {7, 0, 0}, {-1, 0, 0}, {12, 0, 0}};
    CPanoramaStatus status;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_EQ(status.Time(static_cast<EStitchingStage>(c.stage)), c.time);
        EXPECT_EQ(status.TimeCumulative(static_cast<EStitchingStage>(c.stage)), c.cumulative);
    }
    EXPECT_EQ(status.TotalTime(), 70);
}

TEST(PanoramaStatus, TheShareReachedFollowsTheTimeTable)
{
    struct Case {
        const char* name;
        int recorded;  // the stage recorded before the report
        int stage, count, max;
        float share;
    };
    // Share is (cumulative + time × count / max) / 70: the first of four scans gives (0 + 10 ×
    // 1/4) / 70 = 2.5/70. An optimiser report uses the recorded stage: half the points in stage 4
    // gives (40 + 5) / 70, and with no stage recorded it gives 0. A count past its maximum is held
    // at the whole stage (50 + 10), and a zero maximum adds nothing for that stage (60 + 0).
    const Case cases[] = {
        {"first of four scans' features", -1, 0, 1, 4, 2.5f / 70},
        {"the last RANSAC", 1, 2, 4, 4, 30.0f / 70},
        {"the final adjustment begins", 3, 4, 0, 3, 40.0f / 70},
        {"half the optimiser's points", 4, 7, 50, 100, 45.0f / 70},
        {"an optimiser report before any stage", -1, 7, 1, 2, 0.0f},
        {"a count past its maximum", 4, 5, 9, 3, 60.0f / 70},
        {"no maximum", 5, 6, 1, 0, 60.0f / 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPanoramaStatus status;
        // Set directly, so each case starts from the named stage without an earlier Update.
        status.m_stage = c.recorded;
        EXPECT_FLOAT_EQ(status.ShareReached(static_cast<EStitchingStage>(c.stage), c.count, c.max), c.share);
    }
}

TEST(StatusDlg, CancelSetOnAnotherThreadIsSeenAndCanBeCleared)
{
    CStatusDlg dlg;
    CPanoramaStatus status;
    status.Create(&dlg, nullptr);
    EXPECT_FALSE(status.IsCanceled());

    // The flag is set on another thread and read after join; the status sees it through the dialog
    // given to Create.
    std::thread shell([&dlg] { dlg.SetCanceled(true); });
    shell.join();
    EXPECT_TRUE(status.IsCanceled());
    EXPECT_TRUE(dlg.m_canceled);

    // Clearing the dialog's flag clears IsCanceled too, so the status reads the dialog each time.
    dlg.SetCanceled(false);
    EXPECT_FALSE(status.IsCanceled());
}

// The base dialog's operations can all be called without a window and do nothing; Message with a
// second argument returns 0.
TEST(StatusDlg, DefaultOperationsDoNothing)
{
    CStatusDlg dlg;
    dlg.Create(nullptr);
    dlg.ShowWindow();
    dlg.UpdateProgress(1, 2, 3);
    dlg.Message("text");
    EXPECT_EQ(dlg.Message("text", 1), 0);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsCanceled());
}

// Deleting through a CStatusDlg pointer runs Derived's destructor, which requires the base
// destructor to be virtual.
TEST(StatusDlg, DerivedDialogIsDestroyedThroughBase)
{
    static int destroyed = 0;
    struct Derived : CStatusDlg {
        ~Derived() override { ++destroyed; }
    };
    CStatusDlg* dlg = new Derived;
    delete dlg;
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
