/*
 * Tests the application delegate, which starts one stitch at a time from OpenImageFiles, reports
 * the result through Outcome, and opens the picture or the guide through a recording workspace.
 * Application builds the delegate over a notification center, a recording UI and default display
 * strings, with a flag choosing whether a written picture is opened. OpenImageFiles returns before
 * the stitch ends, and WaitForStitch waits for it. CGate, called from a show-window observer,
 * holds the stitch so that a second request can be tried while one runs.
 */
#include "PanorellAppDelegate.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "PanorellNotifications.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Holds the stitching thread at its first notification until opened.
class CGate {
public:
    // Marks the stitching thread as arrived and wakes WaitReached, then blocks until Open. Both
    // flags stay set, so neither side misses the other, whichever runs first.
    void WaitOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Returns only after WaitOpen was entered, which tells the test a stitch is under way.
    void WaitReached()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_reached; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false, m_open = false;
};

struct Application {
    CTempFolder app, scans;
    cocoa::NotificationCenter center;
    cocoa::RecordingUi ui;
    CDisplayStrings display;
    cocoa::RecordingWorkspace workspace;
    PanorellAppDelegate delegate;

    // params.txt is written in the body, after the delegate is built but before any stitch starts.
    explicit Application(bool openPicture)
        : delegate({{center, {ui, display}, app.Path("")}, workspace, openPicture, app.Path("guide.pdf"), nullptr})
    {
        std::ofstream(app.Path("params.txt")) << "logType 2\n";
    }
    std::vector<std::string> Scans(int pieces)
    {
        scangen::ScanSetOptions options;
        options.pieces = pieces;
        return scangen::MakeScanSet(scans.path().string(), options).PiecePaths();
    }
};

TEST(PanorellAppDelegate, StitchesOneAtATimeAndOpensThePictureWhenAsked)
{
    Application a(true);
    const std::vector<std::string> scans = a.Scans(2);
    CGate gate;
    bool first = true;
    // Only the first show-window notification waits at the gate; later stitches run through.
    a.center.AddObserver(panorell::kShowWindow, nullptr, [&](const cocoa::Notification&) {
        if (first) {
            first = false;
            gate.WaitOpen();
        }
    });
    // The scans are given reversed. mInputFileArray later equals the PiecePaths order, and the
    // picture's name comes from the sorted first and last names.
    ASSERT_TRUE(a.delegate.OpenImageFiles({scans[1], scans[0]}));
    gate.WaitReached();
    // Refused while the first stitch is held at the gate: the call returns false and Outcome
    // reports kPanorellError with the reason.
    EXPECT_FALSE(a.delegate.OpenImageFiles(scans)) << "a second stitch while one runs";
    EXPECT_EQ(a.delegate.Outcome().exitCode, kPanorellError);
    EXPECT_NE(a.delegate.Outcome().message.find("a stitch is under way"), std::string::npos);
    gate.Open();
    a.delegate.WaitForStitch();

    const PanorellOutcome outcome = a.delegate.Outcome();
    EXPECT_EQ(outcome.exitCode, kPanorellWritten) << outcome.message;
    EXPECT_EQ(outcome.picture, a.scans.Path("Stitchscan_01-scan_02.jpg"));
    EXPECT_EQ(a.delegate.mInputFileArray, scans);
    // With openPicture true, the workspace opened exactly the written picture, once. showHelp then
    // opens the guide path given to the delegate.
    EXPECT_EQ(a.workspace.Opened(), std::vector<std::string>{outcome.picture});
    EXPECT_TRUE(a.delegate.showHelp());
    EXPECT_EQ(a.workspace.Opened().back(), a.app.Path("guide.pdf"));
}

TEST(PanorellAppDelegate, AskedBeforeReplacingAPictureAndOpensNothingWhenNotWritten)
{
    Application a(true);
    const std::vector<std::string> scans = a.Scans(2);
    const std::string picture = a.scans.Path("Stitchscan_01-scan_02.jpg");
    std::ofstream(picture) << "earlier";
    a.ui.ScriptAnswer(cocoa::kModalResponseAbort);  // Ctrl-C at the question
    EXPECT_FALSE(a.delegate.OpenImageFiles(scans));
    EXPECT_EQ(a.delegate.Outcome().exitCode, kPanorellCanceled);
    EXPECT_EQ(a.delegate.Outcome().message, "canceled: nothing was written");
    a.ui.ScriptAnswer(1);  // "No"
    EXPECT_FALSE(a.delegate.OpenImageFiles(scans));
    EXPECT_EQ(a.delegate.Outcome().exitCode, kPanorellDeclined);
    const auto asked = a.ui.OfKind("alert");
    // Both refusals came from the same critical "File Exists" question, one alert per run.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]["message"].asString(), "File Exists");
    EXPECT_EQ(asked[0]["informative"].asString(), "Output file already exists. Would you like to overwrite it?");
    EXPECT_EQ(asked[0]["style"].asString(), "critical");

    // The second scan is broken after the refusals, so the accepted stitch fails while the earlier
    // picture is already on disk.
    std::ofstream(scans[1], std::ios::binary | std::ios::trunc) << "broken";
    ASSERT_TRUE(a.delegate.OpenImageFiles(scans));  // "Yes", the first button, this time
    a.delegate.WaitForStitch();
    EXPECT_EQ(a.delegate.Outcome().exitCode, kPanorellError);
    // A failed stitch opens nothing and leaves the earlier file's content in place.
    EXPECT_TRUE(a.workspace.Opened().empty());
    std::ifstream in(picture);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "earlier");
}

// Panorell's log type 2 discards the engine's log: a params.txt value that a number
// is read from although it says more reaches the person among the outcome's notes.
TEST(PanorellAppDelegate, ParamsValuesThatAreNotPlainNumbersAreAmongTheNotes)
{
    Application a(false);
    std::ofstream(a.app.Path("params.txt")) << "logType 2\nsift_skipLevels 2 levels\n";
    ASSERT_TRUE(a.delegate.OpenImageFiles(a.Scans(2)));
    a.delegate.WaitForStitch();
    const PanorellOutcome outcome = a.delegate.Outcome();
    EXPECT_EQ(outcome.exitCode, kPanorellWritten) << outcome.message;
    // The note quotes the setting and its whole value and states the number it was read as; it is
    // the only note for this run.
    EXPECT_EQ(outcome.notes, std::vector<std::string>{
                                 "params.txt: sift_skipLevels \"2 levels\" is not a plain number; it is read as 2"});
}

}  // namespace
