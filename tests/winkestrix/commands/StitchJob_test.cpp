/*
 * Tests the "morvstitch" job end to end. Each test scripts the backend's replies, builds scan
 * pictures with scangen, sends the command, waits with SettleJobs, and then decodes every
 * "morvstitch" message the RecordingBrowser kept into a StitchReply. A run sends progress replies
 * and ends with one done reply that carries the path, thumbnail, error and warning. The errors
 * exercised are "no_overlap", "too_few_scans", "exception", "stitch_running" and "canceled". Only
 * a run that produced a picture sends an "overwrite_thumbnail" request to the backend.
 */
#include "CommandsFixture.h"

#include "ProgramState.h"
#include "RunProgram.h"
#include "ScanSet.h"

#include <filesystem>
#include <fstream>

namespace {

// The fields follow the message arguments by position: 0 progress, 1 done, then path, thumbnail,
// error and warning at 2 to 5.
struct StitchReply {
    int progress;
    bool done;
    std::string path, thumbnail, error, warning;
};

class StitchJob : public CommandsTest {
protected:
    // The seed is fixed at 5, so each call builds the same set. Unrelated scans are appended after
    // the pieces; for example, Scans(2, 1) gives two pieces at indexes 0 and 1 and the unrelated
    // scan at index 2.
    std::vector<std::string> Scans(int pieces, int unrelated = 0)
    {
        scangen::ScanSetOptions options;
        options.pieces = pieces;
        options.unrelated = unrelated;
        options.seed = 5;
        const scangen::ScanSet set = scangen::MakeScanSet(m_folder.Path("scans"), options);
        std::vector<std::string> paths = set.PiecePaths();
        for (const std::string& path : set.UnrelatedPaths())
            paths.push_back(path);
        return paths;
    }
    // Reads only messages named "morvstitch", so cleanup requests and other traffic are ignored.
    std::vector<StitchReply> Replies() const
    {
        std::vector<StitchReply> replies;
        for (const SentMessage& m : m_browser->Sent("morvstitch"))
            replies.push_back({m.args->GetInt(0), m.args->GetBool(1), m.args->GetString(2).ToString(),
                               m.args->GetString(3).ToString(), m.args->GetString(4).ToString(),
                               m.args->GetString(5).ToString()});
        return replies;
    }
};

TEST_F(StitchJob, OverlappingScansReportProgressThenThePictureAndItsFreshThumbnail)
{
    // This reply answers the "overwrite_thumbnail" request made after the picture is written.
    Script({{R"({"status":"ok","thumbnail_path":"/thumbs/t.jpg","size":"160x120"})"}});
    const std::vector<std::string> scans = Scans(2);
    // The two scans are sent in reverse order, followed by the number 3, yet the expected picture
    // name below still starts with scan_01.
    EXPECT_TRUE(Send("morvstitch", {scans[1], scans[0], 3}));
    ASSERT_TRUE(SettleJobs());

    const std::vector<StitchReply> replies = Replies();
    ASSERT_GE(replies.size(), 3u);
    // Every reply before the last must not be done, and progress must never go down from one reply
    // to the next.
    for (std::size_t i = 0; i + 1 < replies.size(); ++i) {
        EXPECT_FALSE(replies[i].done);
        EXPECT_LE(replies[i].progress, replies[i + 1].progress);
    }
    const StitchReply& last = replies.back();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.progress, replies[replies.size() - 2].progress) << "the final reply repeats the last progress";
    EXPECT_EQ(last.progress, 100);
    for (const StitchReply& reply : replies)
        EXPECT_LE(reply.progress, 100);
    EXPECT_EQ(last.path, m_folder.Path("scans/Stitchscan_01-scan_02.jpg"));
    EXPECT_TRUE(std::filesystem::exists(last.path));
    EXPECT_EQ(last.thumbnail, "/thumbs/t.jpg");
    EXPECT_EQ(last.error, "");
    EXPECT_EQ(last.warning, "");
    EXPECT_EQ(Lines(), std::vector<std::string>({"overwrite_thumbnail \"" + last.path + "\""}));
}

TEST_F(StitchJob, ScansThatDoNotOverlapEndWithNoOverlapAndNoPicture)
{
    Script({});
    const std::vector<std::string> scans = Scans(2, 1);
    ASSERT_EQ(scans.size(), 3u);
    // One overlapping piece and the unrelated scan, which cannot be joined.
    EXPECT_TRUE(Send("morvstitch", {scans[0], scans[2]}));
    ASSERT_TRUE(SettleJobs());
    const StitchReply last = Replies().back();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.error, "no_overlap");
    EXPECT_EQ(last.path, "");
    EXPECT_EQ(last.thumbnail, "");
    // No picture was made, so no thumbnail request was sent.
    EXPECT_TRUE(Lines().empty());
}

// The page hears that such a request cannot stitch, instead of waiting for ever.
TEST_F(StitchJob, FewerThanTwoPathsEndWithTooFewScansAndNoPicture)
{
    Script({});
    // No arguments, one path, and one path plus a number. The number does not count as a second
    // scan.
    const std::vector<std::vector<PageArgument>> requests = {{}, {"/a.jpg"}, {"/a.jpg", 5}};
    for (const std::vector<PageArgument>& args : requests) {
        SCOPED_TRACE(args.size());
        // A fresh browser for each request, so Replies() sees only this request's messages.
        m_browser = new RecordingBrowser;
        EXPECT_TRUE(Send("morvstitch", args));
        ASSERT_TRUE(SettleJobs());
        const std::vector<StitchReply> replies = Replies();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(replies[0].done);
        EXPECT_EQ(replies[0].error, "too_few_scans");
        EXPECT_EQ(replies[0].path, "");
        EXPECT_EQ(replies[0].thumbnail, "");
        EXPECT_EQ(replies[0].warning, "");
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(StitchJob, ARunThatThrowsEndsWithException)
{
    Script({});
    // Neither file exists, so the run fails inside and ends with "exception".
    EXPECT_TRUE(Send("morvstitch", {m_folder.Path("missing1.jpg"), m_folder.Path("missing2.jpg")}));
    ASSERT_TRUE(SettleJobs());
    const StitchReply last = Replies().back();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.error, "exception");
    EXPECT_EQ(last.path, "");
}

TEST_F(StitchJob, ACancelEndsTheRunAndASecondStitchMeanwhileIsAnsweredAtOnceAsRefused)
{
    Script({});
    const std::vector<std::string> scans = Scans(2);
    // The first job's sender now blocks after its first progress message is kept, which pins that
    // run in the middle.
    m_browser->Hold("morvstitch");
    EXPECT_TRUE(Send("morvstitch", {scans[0], scans[1]}));
    ASSERT_TRUE(m_browser->WaitFor("morvstitch"));
    const std::size_t before = Replies().size();
    // The held name holds the refusal's sender too, so it is sent from a thread of its own.
    bool handled = false;
    // handled is read only after Finishes has confirmed that the thread is done.
    CBackgroundCall second([&] { handled = Send("morvstitch", {scans[0], scans[1]}); });
    ASSERT_TRUE(m_browser->WaitFor("morvstitch", before + 1));
    const StitchReply refused = Replies().back();
    EXPECT_EQ(refused.progress, 0);
    EXPECT_TRUE(refused.done);
    EXPECT_EQ(refused.error, "stitch_running");
    EXPECT_EQ(refused.path + refused.thumbnail + refused.warning, "");
    // The cancel command reports false even while it ends a running stitch.
    EXPECT_FALSE(Send("morvstitchcancel"));
    m_browser->EndHold();
    ASSERT_TRUE(second.Finishes(std::chrono::seconds(30)));
    EXPECT_TRUE(handled);
    // The refused second request did not create a job; only the held run counts.
    EXPECT_EQ(Delegate().JobCount(), 1u);
    ASSERT_TRUE(SettleJobs());
    const StitchReply last = Replies().back();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.error, "canceled");
    EXPECT_EQ(last.path, "");
    // A canceled run leaves no output picture behind.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("scans/Stitchscan_01-scan_02.jpg")));

    // Once it has ended, the next stitch runs, and a late cancel does nothing.
    EXPECT_FALSE(Send("morvstitchcancel"));
    // Answers the thumbnail request of the next, successful run.
    Script({{R"({"status":"ok"})"}});
    m_browser = new RecordingBrowser;
    EXPECT_TRUE(Send("morvstitch", {scans[0], scans[1]}));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(Replies().back().error, "");
}

// The engine's standard error is not the program's log: a params.txt value that a
// number is read from although it says more is named in debug.log by the job.
TEST_F(StitchJob, ParamsValuesThatAreNotPlainNumbersAreNamedInTheProgramLog)
{
    // Points the program log at debug.log for the test's duration and clears it on scope exit, so
    // later tests do not write to that file.
    struct ProgramLog {
        explicit ProgramLog(const std::string& path) { SetProgramLog(path); }
        ~ProgramLog() { SetProgramLog(""); }
    } programLog(m_folder.Path("debug.log"));
    std::filesystem::create_directories(m_folder.Path("program"));
    // "sift_skipLevels 2 levels" is read as the number 2, and the trailing text is what the job
    // must report.
    std::ofstream(m_folder.Path("program/params.txt")) << "logType 1\nsift_skipLevels 2 levels\n";
    Script({{R"({"status":"ok"})"}});
    const std::vector<std::string> scans = Scans(2);
    EXPECT_TRUE(Send("morvstitch", {scans[0], scans[1]}));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(Replies().back().error, "");
    // The whole log must be this one line; "logType 1" is a plain number and produces no line.
    EXPECT_EQ(ReadWhole(m_folder.Path("debug.log")),
              "winkestrix: stitch: params.txt: sift_skipLevels \"2 levels\" is not a plain number; it is read as 2\n");
}

}  // namespace
