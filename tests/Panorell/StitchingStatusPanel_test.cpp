/*
 * Checks a status panel that listens for progress notifications and draws a status text with two
 * 20-cell bars, one for the current step and one for the whole stitch. Each test builds a Panel,
 * posts kShowWindow to start drawing, then posts kUpdateProgress reports and reads StatusText,
 * Line or the written stream. Cancel goes out through a notification queue, so observers see it
 * only once the main loop runs its pending work. COverallProgress, the thousandths behind the
 * whole bar, is checked on its own at the end.
 */
#include "StitchingStatusPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "MainLoop.h"
#include "MemoryStream.h"
#include "PanorellNotifications.h"

namespace {

using cocoa::Notification;

// Texts the panel reads by key: "Stitching" is the status before any report and "Canceling..." the
// one after cancel.
const CDisplayStrings kDisplay({{"Status", "Stitching"},
                                {"Canceling", "Canceling..."},
                                {"LoadingImages", "Loading image %d of %d"},
                                {"StepFormat", "Step %d of %d"},
                                {"BlendingBlocks", "Blending"}});

// Members are built in declaration order, so loop and center exist before the queue that takes
// them, and stream before the line that writes to its file; the panel comes last because it takes
// all of them.
struct Panel {
    cocoa::MainLoop loop;
    cocoa::NotificationCenter center;
    cocoa::NotificationQueue queue{loop, center};
    CMemoryStream stream;
    CTerminalLine line;
    StitchingStatusPanel panel;

    // `terminal` true makes the line redraw in place with carriage returns; false writes a new
    // line per status change.
    explicit Panel(bool terminal) : line(stream.File(), terminal), panel(center, queue, line, kDisplay) {}

    void Report(int stage, int count, int max)
    {
        // A count is taken as the item being started, so count 1 of 2 shows nothing done yet.
        center.Post(panorell::kUpdateProgress, nullptr,
                    panorell::ProgressInfo{{panorell::kStitchStage, stage}, {panorell::kCount, count},
                                           {panorell::kMaxCount, max}});
    }
};

TEST(StitchingStatusPanel, StatusPerStage)
{
    // Stage 0 reads as the loading text with count and max, stages 1 to 5 as Step n of 5 whatever
    // the count, stage 6 as Blending.
    const struct {
        int stage, count, max;
        const char* status;
    } cases[] = {
        {0, 2, 3, "Loading image 2 of 3"}, {1, 1, 3, "Step 1 of 5"}, {2, 3, 3, "Step 2 of 5"},
        {3, 1, 2, "Step 3 of 5"},          {4, 0, 3, "Step 4 of 5"}, {5, 2, 2, "Step 5 of 5"},
        {6, 1, 6, "Blending"},
        // Optimisation steps keep the status of the stage before.
        {7, 9000, 20000, "Blending"},
    };
    Panel p(false);
    p.center.Post(panorell::kShowWindow, nullptr);
    EXPECT_EQ(p.panel.StatusText(), "Stitching");
    for (const auto& c : cases) {
        p.Report(c.stage, c.count, c.max);
        EXPECT_EQ(p.panel.StatusText(), c.status) << c.stage;
    }
}

TEST(StitchingStatusPanel, DrawsBothBarsAndAnEmptyStepBarForAnEmptyRange)
{
    Panel p(false);
    p.center.Post(panorell::kShowWindow, nullptr);
    p.Report(0, 1, 2);  // starts the first of two: none done yet
    EXPECT_EQ(p.panel.Line(), "Loading image 1 of 2  [--------------------] [--------------------]");
    p.Report(0, 2, 2);
    // Second of two started means one of two done, 10 of 20 step cells; the whole bar is 71
    // thousandths, 1.42 cells, so one.
    EXPECT_EQ(p.panel.Line(), "Loading image 2 of 2  [##########----------] [#-------------------]");
    p.Report(4, 0, 0);
    // A max of 0 leaves the step bar empty; stage 4 starts at 571 thousandths, 11 cells.
    EXPECT_EQ(p.panel.Line(), "Step 4 of 5  [--------------------] [###########---------]");
    p.Report(7, 5, 0);
    EXPECT_EQ(p.panel.Line(), "Step 4 of 5  [--------------------] [###########---------]");
    // A value past the max of 3 fills all four cells; a negative one leaves them empty.
    EXPECT_EQ(ProgressBar(5, 3, 4), "[####]");
    EXPECT_EQ(ProgressBar(-1, 3, 4), "[----]");
}

TEST(StitchingStatusPanel, CancelIsQueuedAndItsTextStaysUntilTheNextStageReport)
{
    Panel p(false);
    std::vector<const void*> cancels;
    p.center.AddObserver(panorell::kCancelStitching, nullptr,
                         [&](const Notification& n) { cancels.push_back(n.object); });
    p.center.Post(panorell::kShowWindow, nullptr);
    p.Report(1, 1, 3);
    // The cancel text shows at once, while the kCancelStitching post, with the panel as its
    // object, is only queued.
    p.panel.cancelButton();
    EXPECT_TRUE(cancels.empty()) << "posted later, by the main loop";
    EXPECT_EQ(p.panel.StatusText(), "Canceling...");
    p.loop.RunPending();
    EXPECT_EQ(cancels, std::vector<const void*>{&p.panel});
    p.Report(7, 1, 100);
    // The optimiser stage keeps the cancel text; only a numbered stage replaces it.
    EXPECT_EQ(p.panel.StatusText(), "Canceling...");
    p.Report(2, 1, 3);
    EXPECT_EQ(p.panel.StatusText(), "Step 2 of 5");
}

TEST(StitchingStatusPanel, OffATerminalWritesALinePerStatusChange)
{
    Panel p(false);
    p.Report(0, 1, 2);  // hidden: nothing drawn yet
    EXPECT_EQ(p.stream.Text(), "");
    p.center.Post(panorell::kShowWindow, nullptr);
    p.Report(0, 1, 2);
    p.Report(1, 1, 2);
    // Same status as before, so no line is written; hiding adds nothing off a terminal either.
    p.Report(1, 2, 2);
    p.panel.cancelButton();
    p.center.Post(panorell::kHideWindow, nullptr);
    EXPECT_EQ(p.stream.Text(),
              "Loading image 1 of 2  [--------------------] [--------------------]\n"
              "Step 1 of 5  [--------------------] [##------------------]\n"
              "Canceling...  [##########----------] [####----------------]\n");
}

TEST(StitchingStatusPanel, OnATerminalRedrawsInPlaceAndEndsTheLineWhenHidden)
{
    Panel p(true);
    p.center.Post(panorell::kShowWindow, nullptr);
    p.Report(6, 1, 2);
    p.Report(6, 2, 2);
    p.center.Post(panorell::kHideWindow, nullptr);
    p.line.Print("done");
    const std::string stitching = "Stitching  [--------------------] [--------------------]";
    const std::string first = "Blending  [--------------------] [#################---]";
    // Each redraw starts with a carriage return and pads with spaces when shorter than the text
    // before, blanking its leftover; hiding ends the line so the next print starts fresh.
    EXPECT_EQ(p.stream.Text(), "\r" + stitching + "\r" + first + std::string(stitching.size() - first.size(), ' ') +
                                   "\rBlending  [##########----------] [##################--]\ndone\n");
}

// The whole bar's cells drawn now.
int WholeBarCells(const StitchingStatusPanel& panel)
{
    const std::string line = panel.Line();
    // The whole bar is the last bracketed group on the line.
    const std::string bar = line.substr(line.rfind('['));
    return static_cast<int>(std::count(bar.begin(), bar.end(), '#'));
}

TEST(StitchingStatusPanel, TheWholeBarRisesWithTheWorkAndIsFullOnlyOnceThePictureIsWritten)
{
    // A stitch of three scans as the engine reports it, the optimiser inside the adjustment.
    std::vector<std::array<int, 3>> reports;
    for (int stage : {0, 1, 2})
        for (int scan = 1; scan <= 3; ++scan)
            reports.push_back({stage, scan, 3});
    for (int scan = 1; scan <= 3; ++scan) {
        reports.push_back({3, scan, 3});
        for (int step = 0; step < 40; step += 10)
            reports.push_back({7, step, 40});
    }
    reports.push_back({4, 0, 3});
    for (int step = 0; step <= 60; step += 20)
        reports.push_back({7, step, 60});
    for (int scan = 1; scan <= 3; ++scan)
        reports.push_back({5, scan, 3});

    // The same reports run twice, ending once with the picture written and once without, as after
    // a cancel.
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "written" : "canceled");
        Panel p(false);
        p.center.Post(panorell::kShowWindow, nullptr);
        int before = 0;
        for (const auto& [stage, count, max] : reports) {
            p.Report(stage, count, max);
            const int cells = WholeBarCells(p.panel);
            EXPECT_GE(cells, before) << "stage " << stage << ", " << count << " of " << max;
            EXPECT_LT(cells, 20) << "stage " << stage << ", " << count << " of " << max;
            before = cells;
        }
        // Stage 5 at 3 of 3 is 809 thousandths, 16 cells.
        EXPECT_GE(before, 14) << "the rendering of the last scan is under way";
        p.center.Post(panorell::kHideWindow, nullptr, panorell::ProgressInfo{{panorell::kPictureWritten, written}});
        // Only kPictureWritten true fills the bar and shows Done; false leaves bar and status as
        // they were.
        EXPECT_EQ(WholeBarCells(p.panel), written ? 20 : before);
        EXPECT_EQ(p.panel.StatusText(), written ? "Done" : "Step 5 of 5");
    }
}

TEST(OverallProgress, EachStageIsAShareTheOptimiserMovesInsideAndNothingGoesBack)
{
    // The expected values fit seven equal shares of 1000/7 for stages 0 to 6, with count minus one
    // of max done inside a share: stage 3 at 2 of 4 is (3 + 1/4) × 1000/7 ≈ 464. Stage 7 moves
    // inside the current piece: 5 of 10 adds half a quarter share, 464 + 18 = 482.
    const struct {
        int stage, count, max;
        int done;  // thousandths, after the report
    } steps[] = {
        {0, 1, 2, 0},      {0, 2, 2, 71},     {3, 2, 4, 464},  {7, 5, 10, 482}, {7, 10, 10, 500},
        {2, 3, 3, 500},    {7, 40, 10, 500},  {4, 0, 3, 571},  {7, 3, 6, 595},  {5, 3, 3, 809},
        {6, 9, 2, 999},    {8, 1, 1, 999},
    };
    COverallProgress progress;
    // Earlier stages and counts past max never lower the value, stage 6 past its max stops at 999,
    // stage 8 leaves it, and only PictureWritten reaches kWhole.
    for (const auto& s : steps) {
        progress.Report(s.stage, s.count, s.max);
        EXPECT_EQ(progress.Done(), s.done) << s.stage << " " << s.count << " of " << s.max;
    }
    progress.PictureWritten();
    EXPECT_EQ(progress.Done(), COverallProgress::kWhole);
}

}  // namespace
