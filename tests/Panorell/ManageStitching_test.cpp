/*
 * Tests the stitch manager end to end over generated scan sets. The Stitch fixture owns an app
 * folder holding params.txt and a scans folder. It registers observers for the show, update and
 * hide notifications and keeps what they carry in Heard, while RecordingUi records every alert
 * instead of showing it. Each Run builds a fresh ManageStitching from Environment, stitches into
 * Stitch.jpg and reads LastEnd, so a test can check the return value, the end, the notifications,
 * the alerts and the file. Cancels are posted on the same center, either from inside an observer
 * or before and after a stitch.
 */
#include "ManageStitching.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "EngineError.h"
#include "ExifIdentity.h"
#include "PanorellNotifications.h"
#include "ScanSet.h"
#include "StitchedPictureHeader.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using cocoa::Notification;

// Holds only the two texts the tests compare against; the alerts below carry these strings as
// their informative text.
const CDisplayStrings kDisplay({{"NoOverlapping", "The scans do not overlap."},
                                {"UnsufficientOverlap", "Stitch only those that do?"}});

// What the panel would hear, in order.
struct Heard {
    // Guards all three vectors: the observer appends under it, and StageCounts reads under it.
    std::mutex mutex;
    std::vector<std::string> names;
    // Holds the ProgressInfo of every notification that is not a hide, in arrival order. The first
    // test expects their number to equal the count of update notifications.
    std::vector<panorell::ProgressInfo> reports;
    std::vector<panorell::ProgressInfo> hides;

    // Collects kCount from each report of the given stage, in arrival order; for a three-scan
    // stitch, stage 0 gives {1, 2, 3}.
    std::vector<int> StageCounts(int stage)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> counts;
        for (const auto& r : reports)
            if (r.at(panorell::kStitchStage) == stage)
                counts.push_back(r.at(panorell::kCount));
        return counts;
    }
    bool Reported(int stage) { return !StageCounts(stage).empty(); }
};

struct Stitch {
    CTempFolder app, scans;
    cocoa::NotificationCenter center;
    cocoa::RecordingUi ui;
    Heard heard;

    Stitch()
    {
        // The engine's log discarded, as Panorell's log type 2 asks.
        std::ofstream(app.Path("params.txt")) << "logType 2\n";
        for (const char* name : {panorell::kShowWindow, panorell::kUpdateProgress, panorell::kHideWindow})
            center.AddObserver(name, nullptr, [this](const Notification& n) {
                std::lock_guard<std::mutex> lock(heard.mutex);
                heard.names.push_back(n.name);
                // The pointer form of any_cast yields null when userInfo holds no ProgressInfo, so
                // such a notification is kept by name only instead of throwing.
                if (const auto* info = std::any_cast<panorell::ProgressInfo>(&n.userInfo))
                    (n.name == panorell::kHideWindow ? heard.hides : heard.reports).push_back(*info);
            });
    }
    StitchingEnvironment Environment() { return {center, {ui, kDisplay}, app.Path("")}; }

    // Uses a fixed seed. The tests below get no overlap from 1 piece with 1 unrelated scan, and
    // partial overlap from 3 pieces with 1 unrelated.
    std::vector<std::string> Scans(int pieces, int unrelated)
    {
        scangen::ScanSetOptions options;
        options.pieces = pieces;
        options.unrelated = unrelated;
        options.seed = 7;
        return scangen::MakeScanSet(scans.path().string(), options).AllPaths();
    }
    std::string Picture() const { return scans.Path("Stitch.jpg"); }

    // One whole manager's life; its end is what LastEnd tells.
    bool Run(const std::vector<std::string>& files, StitchEnd& end)
    {
        ManageStitching manager(Environment());
        const bool written = manager.manageStitchingWithFiles(files, Picture());
        end = manager.LastEnd();
        return written;
    }
};

TEST(ManageStitching, ShowsReportsEveryStepAndHidesLast)
{
    Stitch s;
    const std::vector<std::string> files = s.Scans(3, 0);
    StitchEnd end = StitchEnd::Canceled;
    // end starts at Canceled, so Written can only come from LastEnd.
    ASSERT_TRUE(s.Run(files, end));
    EXPECT_EQ(end, StitchEnd::Written);

    ASSERT_GE(s.heard.names.size(), 3u);
    EXPECT_EQ(s.heard.names.front(), panorell::kShowWindow);
    EXPECT_EQ(s.heard.names.back(), panorell::kHideWindow);
    EXPECT_EQ(static_cast<std::size_t>(std::count(s.heard.names.begin(), s.heard.names.end(),
                                                  std::string(panorell::kUpdateProgress))),
              s.heard.reports.size());
    // Stage 0 reports once per scan with counts 1, 2 and 3, each against a maximum of 3 (checked
    // in the loop below). Stage 4 reports exactly once, and stage 3 at least once.
    EXPECT_EQ(s.heard.StageCounts(0), (std::vector<int>{1, 2, 3}));
    // One notification per report of the engine: one per scan in each per-scan stage.
    for (int stage : {1, 2, 5})
        EXPECT_EQ(s.heard.StageCounts(stage), (std::vector<int>{1, 2, 3})) << stage;
    EXPECT_EQ(s.heard.StageCounts(4).size(), 1u);
    for (const auto& report : s.heard.reports) {
        if (report.at(panorell::kStitchStage) == 0) {
            EXPECT_EQ(report.at(panorell::kMaxCount), 3);
        }
    }
    EXPECT_TRUE(s.heard.Reported(3));
    // A stitch of fully overlapping scans raises no alert and no question.
    EXPECT_TRUE(s.ui.Items().empty());
    ASSERT_EQ(s.heard.hides.size(), 1u);
    EXPECT_EQ(s.heard.hides[0].at(panorell::kPictureWritten), 1);

    const StitchedPictureHeader header = ReadStitchedPictureHeader(s.Picture());
    ASSERT_TRUE(header.wellFormed) << header.problem;
    EXPECT_EQ(header.make, "Brenholt Trading Company");
    EXPECT_EQ(header.software, "Morvel(TM) Panorell");
}

TEST(ManageStitching, ACancelDuringMatchingIsSeenBeforeBundleAdjustmentWithoutAnAlert)
{
    // With part of the scans overlapping the question would come; with none, the alert.
    const struct {
        int pieces, unrelated;
    } cases[] = {{3, 1}, {1, 1}};
    for (const auto& c : cases) {
        Stitch s;
        const std::vector<std::string> files = s.Scans(c.pieces, c.unrelated);
        // sent makes the observer post the cancel only at the first stage-1 report, even though
        // more follow; the cancel is posted from inside the notification delivery.
        bool sent = false;
        s.center.AddObserver(panorell::kUpdateProgress, nullptr, [&](const Notification& n) {
            if (!sent && std::any_cast<panorell::ProgressInfo>(n.userInfo).at(panorell::kStitchStage) == 1) {
                sent = true;
                s.center.Post(panorell::kCancelStitching, nullptr);
            }
        });
        StitchEnd end = StitchEnd::Written;
        EXPECT_FALSE(s.Run(files, end)) << c.pieces;
        EXPECT_EQ(end, StitchEnd::Canceled) << c.pieces;
        EXPECT_TRUE(sent);
        // The absence of any stage-3 report shows the cancel took effect before that stage. No
        // picture is written, and the hide still comes last.
        EXPECT_FALSE(s.heard.Reported(3));
        EXPECT_TRUE(s.ui.Items().empty()) << "neither the overlap question nor the no-overlap alert";
        EXPECT_FALSE(fs::exists(s.Picture()));
        EXPECT_EQ(s.heard.names.back(), panorell::kHideWindow);
    }
}

TEST(ManageStitching, ACancelWithNoStitchUnderWayDoesNothing)
{
    Stitch s;
    const std::vector<std::string> files = s.Scans(2, 0);
    ManageStitching manager(s.Environment());
    // A cancel posted before manageStitchingWithFiles starts does not stop the next stitch, which
    // still returns true.
    s.center.Post(panorell::kCancelStitching, nullptr);
    EXPECT_TRUE(manager.manageStitchingWithFiles(files, s.Picture()));
    s.center.Post(panorell::kCancelStitching, nullptr);  // after the stitch: nothing to cancel
}

TEST(ManageStitching, NoOverlapIsAnAlertAndWritesNothing)
{
    Stitch s;
    StitchEnd end = StitchEnd::Written;
    // With one piece and one unrelated scan there is no overlap, so Run returns false with
    // NoOverlap and the hide reports kPictureWritten 0.
    EXPECT_FALSE(s.Run(s.Scans(1, 1), end));
    EXPECT_EQ(end, StitchEnd::NoOverlap);
    ASSERT_EQ(s.heard.hides.size(), 1u);
    EXPECT_EQ(s.heard.hides[0].at(panorell::kPictureWritten), 0);
    const auto alerts = s.ui.OfKind("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["message"].asString(), "Error");
    EXPECT_EQ(alerts[0]["informative"].asString(), "The scans do not overlap.");
    EXPECT_EQ(alerts[0]["buttons"].size(), 1u);
    EXPECT_EQ(alerts[0]["buttons"][0].asString(), "OK");
    EXPECT_FALSE(fs::exists(s.Picture()));
}

TEST(ManageStitching, PartialOverlapAsksAndGoesOnOnlyWithYes)
{
    Stitch s;
    const std::vector<std::string> files = s.Scans(3, 1);
    // Answers index the buttons Yes then No: 0 is Yes and writes, 1 is No and gives Declined, and
    // the abort response gives Canceled. The cases share one fixture, so the picture can exist
    // only after the third run.
    const struct {
        int answer;
        StitchEnd end;
    } cases[] = {{1, StitchEnd::Declined}, {cocoa::kModalResponseAbort, StitchEnd::Canceled}, {0, StitchEnd::Written}};
    for (const auto& c : cases) {  // "No", broken off by Ctrl-C, then "Yes"
        s.ui.ScriptAnswer(c.answer);
        StitchEnd end = StitchEnd::Written;
        EXPECT_EQ(s.Run(files, end), c.answer == 0) << c.answer;
        EXPECT_EQ(end, c.end) << c.answer;
        EXPECT_EQ(fs::exists(s.Picture()), c.answer == 0) << c.answer;
    }
    // Each run asks once, three alerts in all, each with Yes before No.
    const auto questions = s.ui.OfKind("alert");
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0]["message"].asString(), "Question");
    EXPECT_EQ(questions[0]["informative"].asString(), "Stitch only those that do?");
    EXPECT_EQ(questions[0]["buttons"][0].asString(), "Yes");
    EXPECT_EQ(questions[0]["buttons"][1].asString(), "No");
}

TEST(ManageStitching, AnEngineErrorLeavesThroughItAndStillHidesThePanel)
{
    Stitch s;
    const std::vector<std::string> files = s.Scans(2, 0);
    // The second scan is overwritten with text, so the engine fails while reading it.
    std::ofstream(files[1], std::ios::binary | std::ios::trunc) << "this was never a picture";
    StitchEnd end = StitchEnd::Written;
    try {
        s.Run(files, end);
        ADD_FAILURE() << "the stitch went on";
    } catch (const CEngineError& e) {
        // The engine error's message names the scan that stopped the stitch.
        EXPECT_NE(std::string(e.what()).find(files[1]), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.heard.names.back(), panorell::kHideWindow);
    EXPECT_FALSE(fs::exists(s.Picture()));
}

// HOME for the length of a test.
class CHomeFolder {
public:
    // Saves HOME when it is set and points it at the given folder; the destructor puts the saved
    // value back.
    explicit CHomeFolder(const std::string& home)
    {
        if (const char* old = std::getenv("HOME"))
            m_old = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~CHomeFolder() { setenv("HOME", m_old.c_str(), 1); }

private:
    std::string m_old;
};

TEST(ManageStitching, KeepsItsLogInTheResultsFolderWithSlashes)
{
    Stitch s;
    const std::vector<std::string> files = s.Scans(2, 0);
    CTempFolder home, given;
    // The Desktop folder exists for the resultsLoc 2 case, which puts results under HOME's
    // Desktop.
    fs::create_directories(home.Path("Desktop"));
    const CHomeFolder homeFolder(home.path().string());
    // resultsLoc 1 puts results beside the scans, 0 in the app folder, and 2 on HOME's Desktop. A
    // resultsDir gets "results/" added unless it already ends in results, so both resultsDir cases
    // expect given/results/.
    const struct {
        std::string params;
        std::string results;
    } cases[] = {
        {"resultsLoc 1\n", s.scans.Path("result/")},
        {"resultsLoc 0\n", s.app.Path("result/")},
        {"resultsLoc 2\n", home.Path("Desktop/results/")},
        {"resultsDir " + given.path().string() + "\n", given.Path("results/")},
        {"resultsDir " + given.Path("results") + "\n", given.Path("results/")},
    };
    for (const auto& c : cases) {
        // params.txt is rewritten for each case, with logType 1 so that log.txt is written, unlike
        // the fixture's logType 2.
        std::ofstream(s.app.Path("params.txt")) << "logType 1\nrender_renderEachImage 1\n" << c.params;
        StitchEnd end = StitchEnd::Canceled;
        ASSERT_TRUE(s.Run(files, end)) << c.params;
        std::ifstream in(c.results + "log.txt");
        std::stringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find("Image directory = " + s.scans.Path("")), std::string::npos) << c.params;
        // The adjuster names its cameras files with a backslash: none is found here.
        EXPECT_NE(log.str().find("Skipping the render of " + c.results +
                                 "bundle/cameras/cameras002.jpg: the cameras file cannot be opened"),
                  std::string::npos)
            << c.params << log.str();
        // The results folder is removed so the next case cannot read this case's log.
        fs::remove_all(c.results);
    }
}

}  // namespace
