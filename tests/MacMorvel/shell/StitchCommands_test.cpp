// The stitch behind "morvstitch" and "morvstitchcancel": answers, thumbnail, cancel,
// failures, and one stitch at a time.

#include <gtest/gtest.h>

#include <filesystem>

#include "ScanSet.h"
#include "ShellFixture.h"

using cocoa::ScriptValue;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// One morvStitchCallback call, its fields in argument order; -1 marks a progress not yet read.
struct Answer {
    int progress = -1;
    bool finished = false;
    std::string path, thumbnail, error, warning;
};

struct StitchFixture : CommandsFixture {
    using CommandsFixture::CommandsFixture;

    // Pieces of one picture, and pieces of others, in a folder of their own.
    std::vector<std::string> Scans(const std::string& name, int pieces, int unrelated = 0) const
    {
        // A fixed seed makes the scan set the same on each run, so picture names and outcomes
        // repeat.
        scangen::ScanSetOptions options;
        options.pieces = pieces;
        options.unrelated = unrelated;
        options.seed = 5;
        const scangen::ScanSet set = scangen::MakeScanSet(folder.Path(name), options);
        std::vector<std::string> paths = set.PiecePaths();
        // Unrelated scans follow the pieces, so a caller can cut them off by count.
        for (const std::string& other : set.UnrelatedPaths())
            paths.push_back(other);
        return paths;
    }
    // The paths as the page sends them: without their leading slash.
    static std::vector<ScriptValue> PagePaths(const std::vector<std::string>& paths)
    {
        std::vector<ScriptValue> values;
        for (const std::string& path : paths)
            values.push_back(ScriptValue::String(path.substr(1)));
        return values;
    }
    std::vector<Answer> StitchAnswers() const
    {
        std::vector<Answer> answers;
        for (const auto& args : CallsOf("morvStitchCallback")) {
            // Every call must carry six arguments; at() throws if fewer arrive rather than reading
            // past them.
            EXPECT_EQ(args.size(), 6u);
            answers.push_back({static_cast<int>(args.at(0).AsNumber()), args.at(1).AsBool(), args.at(2).AsString(),
                               args.at(3).AsString(), args.at(4).AsString(), args.at(5).AsString()});
        }
        return answers;
    }
    bool WaitForStitchAnswers(size_t count)
    {
        // Waits until at least count calls are in, for at most 60 seconds.
        return loop.RunUntil([&] { return CallsOf("morvStitchCallback").size() >= count; }, 60s);
    }
};

std::string ThumbnailOf(const std::string& picture)
{
    // For example, "/x/Stitchscan_01-scan_03.jpg" becomes "/x/Stitchscan_01-scan_03_thumb.jpg".
    return picture.substr(0, picture.rfind('.')) + "_thumb.jpg";
}

}  // namespace

TEST(StitchCommand, AnswersProgressThenTheThumbnailThenTheResult_AndNoOverlapShowsNoEarlierPicture)
{
    cocoa::ScopedLogRecorder log;
    StitchFixture shell;
    const std::vector<std::string> scans = shell.Scans("scans", 3);
    std::vector<ScriptValue> paths = StitchFixture::PagePaths(scans);
    // The stitch must take both forms of path, with the slash and without it.
    paths[1] = ScriptValue::String(scans[1]);  // one that has its slash already
    shell.Send("morvstitch", paths);
    shell.Settle();

    const std::string picture = shell.folder.Path("scans/Stitchscan_01-scan_03.jpg");
    const std::vector<Answer> answers = shell.StitchAnswers();
    // At least one progress answer, the thumbnail answer, and the final one.
    ASSERT_GE(answers.size(), 3u);
    const Answer& final = answers.back();
    const Answer& afterThumbnail = answers[answers.size() - 2];
    int last = 0;
    // All but the last two are progress answers: not finished, with no picture, and a progress
    // that never goes down.
    for (size_t i = 0; i + 2 < answers.size(); ++i) {
        EXPECT_FALSE(answers[i].finished) << i;
        EXPECT_EQ(answers[i].path, "") << i;
        EXPECT_EQ(answers[i].thumbnail, "") << i;
        EXPECT_GE(answers[i].progress, last) << i;
        last = answers[i].progress;
    }
    EXPECT_FALSE(afterThumbnail.finished);
    EXPECT_GE(afterThumbnail.progress, last);
    EXPECT_EQ(afterThumbnail.path, picture);
    EXPECT_EQ(afterThumbnail.thumbnail, ThumbnailOf(picture));
    EXPECT_EQ(final.progress, 100);
    EXPECT_TRUE(final.finished);
    EXPECT_EQ(final.path, picture);
    EXPECT_EQ(final.thumbnail, ThumbnailOf(picture));
    EXPECT_EQ(final.error, "");
    EXPECT_EQ(final.warning, "");
    EXPECT_TRUE(fs::is_regular_file(picture));
    // The backend gets one request only: to overwrite the thumbnail of the quoted picture.
    EXPECT_EQ(shell.Requests(), "overwrite_thumbnail \"" + picture + "\"\n");
    EXPECT_TRUE(log.Contains("morvStitchThread"));
    EXPECT_TRUE(log.Contains("JS morvStitchCallback "));

    // Pictures that do not overlap: no picture, and not the thumbnail of the one before.
    shell.Send("morvstitch", StitchFixture::PagePaths(shell.Scans("apart", 1, 1)));
    shell.Settle();
    const Answer apart = shell.StitchAnswers().back();
    EXPECT_TRUE(apart.finished);
    EXPECT_EQ(apart.progress, 100);
    EXPECT_EQ(apart.error, "no_overlap");
    EXPECT_EQ(apart.path, "");
    EXPECT_EQ(apart.thumbnail, "");
    // A stitch with no overlap sends no thumbnail request, so the text is unchanged.
    EXPECT_EQ(shell.Requests(), "overwrite_thumbnail \"" + picture + "\"\n");
}

TEST(StitchCommand, CancelAfterTheFirstProgressEndsWithCanceledAndNoPicture)
{
    StitchFixture shell;
    // Four pieces make a run long enough to cancel after its first answer.
    const std::vector<std::string> scans = shell.Scans("scans", 4);
    shell.Send("morvstitch", StitchFixture::PagePaths(scans));
    ASSERT_TRUE(shell.WaitForStitchAnswers(1));
    shell.Send("morvstitchcancel");
    shell.Settle();

    const std::vector<Answer> answers = shell.StitchAnswers();
    const Answer& final = answers.back();
    EXPECT_TRUE(final.finished);
    EXPECT_EQ(final.error, "canceled");
    EXPECT_LT(final.progress, 100);
    // The cancel answer repeats the last progress instead of moving it on.
    EXPECT_EQ(final.progress, answers[answers.size() - 2].progress);
    EXPECT_EQ(final.path, "");
    for (size_t i = 0; i + 1 < answers.size(); ++i)
        EXPECT_FALSE(answers[i].finished) << i;
    EXPECT_FALSE(fs::exists(shell.folder.Path("scans/Stitchscan_01-scan_04.jpg")));
    // A canceled run asks the backend for nothing.
    EXPECT_EQ(shell.Requests(), "");
}

TEST(StitchCommand, RequestsThatCannotStitchEndWithOneFinalAnswer)
{
    struct Case {
        const char* name;
        int scans;          // good scans from the set
        bool corrupt;       // plus a damaged scan
        bool number;        // plus a number where a path belongs
        std::string error;  // of the one final answer
        const char* logged;
    };
    const Case cases[] = {
        {"no path", 0, false, false, "too_few_scans", nullptr},
        {"one path", 1, false, false, "too_few_scans", nullptr},
        {"damaged scan", 1, true, false, "exception", "Exception in morvStitchThread: "},
        {"a number", 1, false, true, "exception", "Exception in morvStitchThread: expected a string, got number"},
    };
    for (const Case& c : cases) {
        cocoa::ScopedLogRecorder log;
        StitchFixture shell;
        // Two scans are made, then cut down to the case's count of 0 or 1.
        std::vector<std::string> scans = c.scans ? shell.Scans("scans", 2) : std::vector<std::string>{};
        scans.resize(c.scans);
        if (c.corrupt) {
            const std::string damaged = shell.folder.Path("scans/a_damaged.jpg");
            // A file named .jpg whose content is not a picture.
            std::ofstream(damaged) << "\xFF\xD8 not a picture";
            scans.push_back(damaged);
        }
        std::vector<ScriptValue> paths = StitchFixture::PagePaths(scans);
        if (c.number)
            paths.push_back(ScriptValue::Number(7));
        shell.Send("morvstitch", paths);
        shell.Settle();

        // A damaged scan may be found after the first progress answers.
        const std::vector<Answer> answers = shell.StitchAnswers();
        ASSERT_FALSE(answers.empty()) << c.name;
        // Too few scans are answered at once, with no progress answers before.
        if (c.error == "too_few_scans") {
            EXPECT_EQ(answers.size(), 1u) << c.name;
        }
        for (size_t i = 0; i + 1 < answers.size(); ++i)
            EXPECT_FALSE(answers[i].finished) << c.name;
        const Answer& final = answers.back();
        EXPECT_TRUE(final.finished) << c.name;
        EXPECT_EQ(final.error, c.error) << c.name;
        EXPECT_EQ(final.path, "") << c.name;
        // Too few scans end at 100; an exception stops the run below 100.
        if (c.error == "too_few_scans")
            EXPECT_EQ(final.progress, 100) << c.name;
        else
            EXPECT_LT(final.progress, 100) << c.name;
        if (c.logged) {
            const auto lines = log.Lines();
            // rfind at position 0 tests whether a log line starts with the expected text.
            EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return line.rfind(c.logged, 0) == 0; }),
                      lines.end())
                << c.name;
        }
        EXPECT_EQ(shell.Requests(), "") << c.name;
    }
}

// Neither the picture of the stitch before nor its "canceled" comes back as the
// answer to a request that cannot stitch.
TEST(StitchCommand, OneScanAfterAStitchOrACancelAnswersTooFewScansAlone)
{
    StitchFixture shell;
    const std::vector<std::string> scans = shell.Scans("scans", 2);
    // One scan alone can never stitch.
    const std::vector<ScriptValue> one = StitchFixture::PagePaths({scans[0]});
    shell.Send("morvstitch", StitchFixture::PagePaths(scans));
    shell.Settle();
    ASSERT_EQ(shell.StitchAnswers().back().error, "");
    ASSERT_NE(shell.StitchAnswers().back().path, "");
    shell.Send("morvstitch", one);
    shell.Settle();

    shell.Send("morvstitch", StitchFixture::PagePaths(shell.Scans("more", 4)));
    // One answer more than before is the new run's first progress, so the cancel reaches a running
    // stitch.
    ASSERT_TRUE(shell.WaitForStitchAnswers(shell.StitchAnswers().size() + 1));
    shell.Send("morvstitchcancel");
    shell.Settle();
    ASSERT_EQ(shell.StitchAnswers().back().error, "canceled");
    shell.Send("morvstitch", one);
    shell.Settle();

    std::vector<Answer> tooFew;
    for (const Answer& answer : shell.StitchAnswers())
        if (answer.error == "too_few_scans")
            tooFew.push_back(answer);
    // Both single-scan requests answer too_few_scans, though one follows a picture and one follows
    // a cancel.
    ASSERT_EQ(tooFew.size(), 2u);
    for (const Answer& answer : tooFew) {
        EXPECT_TRUE(answer.finished);
        EXPECT_EQ(answer.path, "");
        EXPECT_EQ(answer.thumbnail, "");
        EXPECT_EQ(answer.warning, "");
    }
    EXPECT_EQ(shell.StitchAnswers().back().error, "too_few_scans");
}

TEST(StitchCommand, ASecondStitchDuringARunIsAnsweredAtOnceAsRefusedAndTheRunGoesOn)
{
    cocoa::ScopedLogRecorder log;
    StitchFixture shell;
    const std::vector<std::string> first = shell.Scans("first", 3);
    const std::vector<std::string> second = shell.Scans("second", 2);
    shell.Send("morvstitch", StitchFixture::PagePaths(first));
    // Waits until the first run has answered, so it is running when the others arrive.
    ASSERT_TRUE(shell.WaitForStitchAnswers(1));
    shell.Send("morvstitch", StitchFixture::PagePaths(second));
    // A single scan is also refused as running, not as too few, so the running check comes first.
    shell.Send("morvstitch", StitchFixture::PagePaths({first[0]}));
    shell.Settle();

    const std::vector<Answer> answers = shell.StitchAnswers();
    std::vector<Answer> refused, finished;
    for (const Answer& a : answers) {
        if (a.error == "stitch_running")
            refused.push_back(a);
        else if (a.finished)
            finished.push_back(a);
    }
    // Each refusal is final at once, with progress 0 and nothing else.
    ASSERT_EQ(refused.size(), 2u);
    for (const Answer& a : refused) {
        EXPECT_TRUE(a.finished);
        EXPECT_EQ(a.progress, 0);
        EXPECT_EQ(a.path + a.thumbnail + a.warning, "");
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].error, "");
    EXPECT_EQ(finished[0].path, shell.folder.Path("first/Stitchscan_01-scan_03.jpg"));
    // The refusals came before the run ended, so the last answer is the first run's picture.
    EXPECT_TRUE(answers.back().finished);
    EXPECT_EQ(answers.back().path, shell.folder.Path("first/Stitchscan_01-scan_03.jpg"));
    // The refused stitch made no picture.
    EXPECT_FALSE(fs::exists(shell.folder.Path("second/Stitchscan_01-scan_02.jpg")));
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "morvStitchThread: a stitch is running already; this one is refused"),
              2);

    // Once it has answered, the next one runs.
    shell.Send("morvstitch", StitchFixture::PagePaths(second));
    shell.Settle();
    EXPECT_EQ(shell.StitchAnswers().back().path, shell.folder.Path("second/Stitchscan_01-scan_02.jpg"));
}

TEST(StitchCommand, CancelWithoutAStitchDoesNothing)
{
    cocoa::ScopedLogRecorder log;
    StitchFixture shell;
    shell.Send("morvstitchcancel");
    shell.Settle();
    // With no stitch, the cancel calls nothing in the page; it is only logged.
    EXPECT_TRUE(shell.page.Calls().empty());
    EXPECT_TRUE(log.Contains("morvStitchCancel"));
}

// A params.txt value that a number is read from although it says more reaches the
// console log, also when the run keeps its own log in the results folder.
TEST(StitchCommand, ParamsValuesThatAreNotPlainNumbersAreNamedInTheConsoleLog)
{
    cocoa::ScopedLogRecorder log;
    StitchFixture shell;
    // "2 levels" is read as 2, and the log names it once.
    std::ofstream(shell.folder.Path("params.txt")) << "logType 1\nsift_skipLevels 2 levels\n";
    shell.Send("morvstitch", StitchFixture::PagePaths(shell.Scans("scans", 2)));
    shell.Settle();
    EXPECT_EQ(shell.StitchAnswers().back().path, shell.folder.Path("scans/Stitchscan_01-scan_02.jpg"));
    const std::string named =
        "morvStitchThread: params.txt: sift_skipLevels \"2 levels\" is not a plain number; it is read as 2";
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), named), 1);
}
