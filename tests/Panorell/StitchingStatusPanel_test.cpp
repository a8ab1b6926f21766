#include "StitchingStatusPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainLoop.h"
#include "MemoryStream.h"
#include "PanorellNotifications.h"

namespace {

using cocoa::Notification;

const CDisplayStrings kDisplay({{"Status", "Stitching"},
                                {"Canceling", "Canceling..."},
                                {"LoadingImages", "Loading image %d of %d"},
                                {"StepFormat", "Step %d of %d"},
                                {"BlendingBlocks", "Blending"}});

struct Panel {
    cocoa::MainLoop loop;
    cocoa::NotificationCenter center;
    cocoa::NotificationQueue queue{loop, center};
    CMemoryStream stream;
    CTerminalLine line;
    StitchingStatusPanel panel;

    explicit Panel(bool terminal) : line(stream.File(), terminal), panel(center, queue, line, kDisplay) {}

    void Report(int stage, int count, int max)
    {
        center.Post(panorell::kUpdateProgress, nullptr,
                    panorell::ProgressInfo{{panorell::kStitchStage, stage}, {panorell::kCount, count},
                                           {panorell::kMaxCount, max}});
    }
};

TEST(StitchingStatusPanel, StatusPerStage)
{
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
    p.Report(0, 1, 2);
    EXPECT_EQ(p.panel.Line(), "Loading image 1 of 2  [##########----------] [--------------------]");
    p.Report(4, 0, 0);
    EXPECT_EQ(p.panel.Line(), "Step 4 of 5  [--------------------] [###########---------]");
    p.Report(7, 5, 0);
    EXPECT_EQ(p.panel.Line(), "Step 4 of 5  [--------------------] [####################]");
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
    p.panel.cancelButton();
    EXPECT_TRUE(cancels.empty()) << "posted later, by the main loop";
    EXPECT_EQ(p.panel.StatusText(), "Canceling...");
    p.loop.RunPending();
    EXPECT_EQ(cancels, std::vector<const void*>{&p.panel});
    p.Report(7, 1, 100);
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
    p.Report(1, 2, 2);
    p.panel.cancelButton();
    p.center.Post(panorell::kHideWindow, nullptr);
    EXPECT_EQ(p.stream.Text(),
              "Loading image 1 of 2  [##########----------] [--------------------]\n"
              "Step 1 of 5  [##########----------] [##------------------]\n"
              "Canceling...  [####################] [##------------------]\n");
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
    const std::string half = "Blending  [##########----------] [#################---]";
    EXPECT_EQ(p.stream.Text(), "\r" + stitching + "\r" + half + std::string(stitching.size() - half.size(), ' ') +
                                   "\rBlending  [####################] [#################---]\ndone\n");
}

}  // namespace
