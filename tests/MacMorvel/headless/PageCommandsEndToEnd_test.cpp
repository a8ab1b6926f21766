// The page commands of the headless MacMorvel end to end: the program itself, the
// fake backend, copies of the example scans, a local feed server.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "HeadlessRun.h"
#include "RecordingHttpServer.h"
#include "ScanSet.h"

namespace {

namespace fs = std::filesystem;

// One-line JSON text, used both for script lines and for comparing answers as exact strings.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

Json::Value Strings(const std::vector<std::string>& texts)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& text : texts)
        array.append(text);
    return array;
}

// Script lines.
std::string Send(const std::string& command, const Json::Value& args = Json::Value(Json::arrayValue))
{
    // A sendMessage line whose args are [command, args]; with no args given, the second is an
    // empty array, not null.
    Json::Value line;
    line["call"] = "sendMessage";
    line["args"].append(command);
    line["args"].append(args);
    return Compact(line) + "\n";
}
// A commandLine line whose args are [array of argument strings, callback name]; an empty callback
// name asks for no answer.
std::string CommandLine(const std::vector<std::string>& args, const std::string& callback)
{
    Json::Value line;
    line["call"] = "commandLine";
    line["args"].append(Strings(args));
    line["args"].append(callback);
    return Compact(line) + "\n";
}
// Builds the wait by plain text, so where must already be JSON. WaitFor("cb") gives
// {"waitFor":"cb","count":1,"timeout":300}. With count 2 the wait lasts until the second matching
// answer.
std::string WaitFor(const std::string& name, int count = 1, const std::string& where = "", int timeout = 300)
{
    return R"({"waitFor":")" + name + R"(","count":)" + std::to_string(count) + R"(,"timeout":)" +
           std::to_string(timeout) + (where.empty() ? "" : R"(,"where":)" + where) + "}\n";
}
// The final stitch answers, the nth in all.
std::string WaitForFinalStitch(int count = 1) { return WaitFor("morvStitchCallback", count, R"({"1":true})"); }

// The page's paths: absolute ones without their leading slash.
Json::Value PagePaths(const std::vector<std::string>& paths)
{
    // Each path must be absolute. Dropping its first character turns "/t/scans/scan_01.jpg" into
    // "t/scans/scan_01.jpg".
    Json::Value array(Json::arrayValue);
    for (const std::string& path : paths)
        array.append(path.substr(1));
    return array;
}

// Copies the three example scans into folder. fs::copy_file with default options throws if a copy
// already exists, so each bundle copies once.
std::vector<std::string> CopyExampleScans(const std::string& folder)
{
    fs::create_directories(folder);
    std::vector<std::string> copies;
    for (const char* name : {"scan_01.jpg", "scan_02.jpg", "scan_03.jpg"}) {
        copies.push_back(folder + "/" + name);
        fs::copy_file(std::string(MORVEL_TEST_DATA_DIR) + "/../../examples/" + name, copies.back());
    }
    return copies;
}

// A generated set with a fixed seed, so every run gets the same pictures. The piece paths come
// first, then the unrelated ones; tests index into that order.
std::vector<std::string> SmallScans(const std::string& folder, int pieces, int unrelated)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.unrelated = unrelated;
    options.seed = 7;
    const scangen::ScanSet set = scangen::MakeScanSet(folder, options);
    std::vector<std::string> paths = set.PiecePaths();
    for (const std::string& other : set.UnrelatedPaths())
        paths.push_back(other);
    return paths;
}

// Replaces the extension: "/p/a.jpg" gives "/p/a_thumb.jpg". With no dot, rfind gives npos and the
// whole string keeps its name before "_thumb.jpg".
std::string ThumbnailOf(const std::string& picture)
{
    return picture.substr(0, picture.rfind('.')) + "_thumb.jpg";
}

// Checks the JPEG start-of-image bytes FF D8; a file of two bytes or fewer counts as no picture.
bool IsJpeg(const std::string& path)
{
    const std::string bytes = ReadWhole(path);
    return bytes.size() > 2 && bytes.compare(0, 2, "\xFF\xD8") == 0;
}

// The thumbnail answer when the backend gave no list.
Json::Value NoThumbnailList()
{
    // Four nulls, then -1: [null,null,null,null,-1].
    Json::Value answer(Json::arrayValue);
    for (int i = 0; i < 4; ++i)
        answer.append(Json::Value());
    answer.append(-1);
    return answer;
}

// An answer with no arguments gives an empty string, so the vector still has one entry per answer.
std::vector<std::string> FirstArgs(const PageRun& run, const std::string& function)
{
    std::vector<std::string> texts;
    for (const Json::Value& args : run.ArgsOf(function))
        texts.push_back(args.empty() ? std::string() : args[0].asString());
    return texts;
}

}  // namespace

TEST(HeadlessPageCommands, StitchesTheExampleScansAndAnswersASecondStitchMeanwhileAsRefused)
{
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = CopyExampleScans(bundle.Path("scans"));
    // The first wait lets the first stitch report progress, so the second morvstitch arrives while
    // it runs. The refusal's second argument is also true, so the real end is the second finished
    // answer.
    const PageRun run = bundle.Play(Send("morvstitch", PagePaths(scans)) + WaitFor("morvStitchCallback") +
                                    Send("morvstitch", PagePaths(scans)) +
                                    WaitFor("morvStitchCallback", 1, R"({"4":"stitch_running"})") +
                                    WaitForFinalStitch(2));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.allJson);
    EXPECT_TRUE(run.Texts("error").empty());

    // The expected name joins the first and last scan names after "Stitch", in the scans folder.
    const std::string picture = bundle.Path("scans/Stitchscan_01-scan_03.jpg");
    std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    // Whatever the timing, the refusal is exactly [0,true,"","","stitch_running",""]. It is
    // removed so the rest are the running stitch's own answers.
    const auto refused = std::find_if(answers.begin(), answers.end(),
                                      [](const Json::Value& a) { return a[4].asString() == "stitch_running"; });
    ASSERT_NE(refused, answers.end());
    Json::Value refusal(Json::arrayValue);
    refusal.append(0);
    refusal.append(true);
    for (const char* text : {"", "", "stitch_running", ""})
        refusal.append(text);
    EXPECT_EQ(*refused, refusal);
    answers.erase(refused);
    ASSERT_GE(answers.size(), 3u);
    // i + 2 < size avoids unsigned underflow and covers every answer but the last two. Each of
    // those is an unfinished progress report without a picture.
    for (size_t i = 0; i + 2 < answers.size(); ++i) {
        EXPECT_FALSE(answers[i][1].asBool()) << i;
        EXPECT_EQ(answers[i][2].asString(), "") << i;
    }
    // The next-to-last answer is still unfinished but already names the thumbnail; the last one
    // gives 100, the picture and its thumbnail.
    const Json::Value& afterThumbnail = answers[answers.size() - 2];
    EXPECT_FALSE(afterThumbnail[1].asBool());
    EXPECT_EQ(afterThumbnail[3].asString(), ThumbnailOf(picture));
    Json::Value final(Json::arrayValue);
    final.append(100);
    final.append(true);
    for (const std::string& text : {picture, ThumbnailOf(picture), std::string(), std::string()})
        final.append(text);
    EXPECT_EQ(answers.back(), final);
    EXPECT_TRUE(IsJpeg(picture));
    // One overwrite_thumbnail for the picture, then exit; the refused stitch asked the backend
    // nothing.
    EXPECT_EQ(bundle.Requests(), "overwrite_thumbnail \"" + picture + "\"\nexit\n");
    const std::string log = bundle.ConsoleLog();
    // The thread line shows twice, once per morvstitch. The callback line counts every answer plus
    // the erased refusal.
    EXPECT_EQ(Occurrences(log, "\nmorvStitchThread\n"), 2u);
    EXPECT_EQ(Occurrences(log, "morvStitchThread: a stitch is running already; this one is refused\n"), 1u);
    EXPECT_EQ(Occurrences(log, "JS morvStitchCallback \n"), answers.size() + 1);
}

TEST(HeadlessPageCommands, CancelAfterTheFirstProgressLeavesNoPicture)
{
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = CopyExampleScans(bundle.Path("scans"));
    // The cancel is sent after the first progress answer, so the stitch is under way when it
    // arrives.
    const PageRun run = bundle.Play(Send("morvstitch", PagePaths(scans)) + WaitFor("morvStitchCallback") +
                                    Send("morvstitchcancel") + WaitForFinalStitch());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    ASSERT_GE(answers.size(), 2u);
    const Json::Value& final = answers.back();
    // A canceled end is finished, with progress under 100, no picture, and no backend request but
    // the closing exit.
    EXPECT_TRUE(final[1].asBool());
    EXPECT_EQ(final[4].asString(), "canceled");
    EXPECT_LT(final[0].asInt(), 100);
    EXPECT_EQ(final[2].asString(), "");
    EXPECT_FALSE(fs::exists(bundle.Path("scans/Stitchscan_01-scan_03.jpg")));
    EXPECT_EQ(bundle.Requests(), "exit\n");
}

TEST(HeadlessPageCommands, StitchesThatCannotBeAnswerWhy)
{
    MacMorvelBundle bundle;
    // One piece and one unrelated picture: two scans with nothing to join.
    const std::vector<std::string> apart = SmallScans(bundle.Path("apart"), 1, 1);
    const std::string damaged = bundle.Path("apart/a_damaged.jpg");
    // The temporary stream writes the bytes and closes at the end of the statement: a JPEG start
    // marker with no picture after it.
    std::ofstream(damaged) << "\xFF\xD8 cut short";
    // Three stitches in turn, each waited for by its running count of finished answers (1, 2, 3),
    // since all share one callback.
    const PageRun run = bundle.Play(Send("morvstitch", PagePaths({apart[0]})) + WaitForFinalStitch(1) +
                                    Send("morvstitch", PagePaths(apart)) + WaitForFinalStitch(2) +
                                    Send("morvstitch", PagePaths({damaged, apart[0]})) + WaitForFinalStitch(3));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Json::Value> finals;
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    // Only answers whose second argument is true end a stitch; progress answers in between are
    // skipped.
    for (const Json::Value& args : answers)
        if (args[1].asBool())
            finals.push_back(args);
    ASSERT_EQ(finals.size(), 3u);
    // One path: answered at once, before the first stitch, with no picture and why.
    EXPECT_EQ(answers.front(), finals[0]);
    EXPECT_EQ(Compact(finals[0]), R"([100,true,"","","too_few_scans",""])");
    EXPECT_EQ(finals[1][4].asString(), "no_overlap");
    EXPECT_EQ(finals[1][2].asString(), "");
    EXPECT_EQ(finals[2][4].asString(), "exception");
    EXPECT_EQ(finals[2][2].asString(), "");
    // The log names the damaged file in the exception line.
    EXPECT_NE(bundle.ConsoleLog().find("Exception in morvStitchThread: " + damaged), std::string::npos);
    EXPECT_EQ(bundle.Requests(), "exit\n");
}

// The index of the first output line that the predicate picks; -1 for none.
int FirstLine(const PageRun& run, const std::function<bool(const Json::Value&)>& picked)
{
    // Scans the output in order, so the result is the position of the first match; -1 if nothing
    // matches.
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (picked(run.lines[i]))
            return static_cast<int>(i);
    return -1;
}

bool IsFinalStitchAnswer(const Json::Value& line)
{
    return line["page"] == "morvStitchCallback" && line["args"][1].asBool();
}

bool IsMainWindowClosing(const Json::Value& line)
{
    return line["ui"] == "window" && line["window"] == "main" && line["action"] == "close";
}

// A stitch the script starts last runs to its end: every run the same.
TEST(HeadlessPageCommands, AStitchStartedByTheLastLineFinishesBeforeTheProgramEnds)
{
    // Three runs, each with a fresh bundle, since the end of a script and the end of a stitch
    // race.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        MacMorvelBundle bundle;
        const std::vector<std::string> scans = SmallScans(bundle.Path("scans"), 2, 0);
        // The script ends right after the send, with no wait, so the program itself must hold off
        // its end until the stitch finishes.
        const PageRun run = bundle.Play(Send("morvstitch", PagePaths(scans)));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.Texts("error").empty());
        const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
        ASSERT_FALSE(answers.empty());
        EXPECT_TRUE(answers.back()[1].asBool());
        EXPECT_EQ(answers.back()[4].asString(), "");
        EXPECT_TRUE(IsJpeg(bundle.Path("scans/Stitchscan_01-scan_02.jpg")));
        // The finished answer comes before the main window closes. The ASSERT above ensures that
        // FirstLine finds an answer, not -1.
        EXPECT_LT(FirstLine(run, IsFinalStitchAnswer), FirstLine(run, IsMainWindowClosing));
    }
}

// Closing the window cancels the stitch; the page hears "canceled" before the window goes.
TEST(HeadlessPageCommands, ClosingTheWindowDuringAStitchCancelsItAndThePageHearsItFirst)
{
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = CopyExampleScans(bundle.Path("scans"));
    // The window is closed after the first progress answer, while the stitch runs.
    const PageRun run = bundle.Play(Send("morvstitch", PagePaths(scans)) + WaitFor("morvStitchCallback") +
                                    R"({"event":"closeWindow"})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(answers.back()[1].asBool());
    EXPECT_EQ(answers.back()[4].asString(), "canceled");
    EXPECT_FALSE(fs::exists(bundle.Path("scans/Stitchscan_01-scan_03.jpg")));
    const int final = FirstLine(run, IsFinalStitchAnswer);
    ASSERT_GE(final, 0);
    // The canceled end reaches the page before the main window closes, and the window closes only
    // once.
    EXPECT_LT(final, FirstLine(run, IsMainWindowClosing));
    EXPECT_EQ(run.Of("ui", "window").size(), 1u);
}

// The end of the script waits only so long: then it says what still runs, and
// closing the window cancels it.
TEST(HeadlessPageCommands, TheEndOfTheScriptNamesWhatStillRunsAfterItsWait)
{
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = CopyExampleScans(bundle.Path("scans"));
    // scriptEndWaitSeconds=0 gives the running stitch no time after the script ends.
    const PageRun run =
        bundle.Play(Send("morvstitch", PagePaths(scans)) + WaitFor("morvStitchCallback"), {"scriptEndWaitSeconds=0"});
    // Exit code 2 marks a script that ended with work still running. The error names that work,
    // then the window closes, which cancels the stitch.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.Texts("error"), std::vector<std::string>{"the script has ended, and after 0 ms these still run: "
                                                           "morvstitch; the window closes"});
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()[4].asString(), "canceled");
}

TEST(HeadlessPageCommands, ThumbnailsComeOnePerPictureAndAQuotedPathIsNeverSent)
{
    MacMorvelBundle bundle;
    // The fake backend lists three pictures, the middle one with a quote in its path.
    bundle.SetReply("stitch_list", R"({"status":"ok","result":["/p/a.jpg","/p/b\"c.jpg","/p/d.jpg"]})");
    const PageRun run = bundle.Play(Send("morvstitchthumbs") + WaitFor("morvStitchThumbsCallback", 3));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers;
    for (const Json::Value& args : run.ArgsOf("morvStitchThumbsCallback"))
        answers.push_back(Compact(args));
    // Each answer is [picture, thumbnail, size, is-last, total]. The quoted path gets empty
    // thumbnail and size, the third answer has is-last true, and all carry total 3.
    EXPECT_EQ(answers, (std::vector<std::string>{R"(["/p/a.jpg","/p/a_thumb.jpg","160x120",false,3])",
                                                 R"(["/p/b\"c.jpg","","",false,3])",
                                                 R"(["/p/d.jpg","/p/d_thumb.jpg","160x120",true,3])"}));
    // update_thumbnail is asked only for the two paths without a quote.
    EXPECT_EQ(bundle.Requests(), "stitch_list\nupdate_thumbnail \"/p/a.jpg\"\nupdate_thumbnail \"/p/d.jpg\"\nexit\n");
}

TEST(HeadlessPageCommands, AudioCommandsAnswerWithoutASoundDeviceAndTheSaveGoesWhereTheBackendSays)
{
    MacMorvelBundle bundle;
    // The audio folder exists beforehand, so the default save lands in it.
    fs::create_directories(bundle.Resources() + "/audio");
    // Record, stop, resume, stop, play, stop play, save. Each wait counts that callback's answers
    // so far, keeping the steps in order.
    const PageRun run = bundle.Play(
        Send("morvrecordaudio") + WaitFor("morvRecordAudioCallback", 1) + Send("morvstoprecordaudio") +
        WaitFor("morvRecordAudioCallback", 2) + Send("morvresumerecord") + WaitFor("morvRecordAudioCallback", 3) +
        Send("morvstoprecordaudio") + WaitFor("morvRecordAudioCallback", 4) + Send("morvplaybackaudio") +
        WaitFor("morvMonitorPlaybackAudioCallback") + WaitFor("morvPlaybackAudioCallback") +
        Send("morvstopplaybackaudio") + WaitFor("morvPlaybackAudioCallback", 2) + Send("morvsaveaudio") +
        WaitFor("morvSaveAudioCallback"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.Texts("error").empty());
    EXPECT_EQ(FirstArgs(run, "morvRecordAudioCallback"),
              (std::vector<std::string>{"RecStarted", "RecStopped", "RecResumed", "RecStopped"}));
    EXPECT_EQ(FirstArgs(run, "morvPlaybackAudioCallback"), (std::vector<std::string>{"PlayStarted", "PlayStopped"}));
    // The monitor callback is called once, with no arguments.
    EXPECT_EQ(run.ArgsOf("morvMonitorPlaybackAudioCallback"), std::vector<Json::Value>{Json::Value(Json::arrayValue)});
    EXPECT_EQ(FirstArgs(run, "morvSaveAudioCallback"), std::vector<std::string>{"SaveSuccess"});
    EXPECT_TRUE(fs::is_regular_file(bundle.Resources() + "/audio/recording.raw"));
    // Only the save asks the backend, for the raw audio path.
    EXPECT_EQ(bundle.Requests(), "rawaudiopath\nexit\n");

    struct Case {
        const char* name;
        std::string reply;
    };
    const Case failures[] = {
        {"refused", R"({"status":"error","message":"no card"})"},
        {"folder missing", R"({"status":"ok","path":")" + bundle.Path("missing/recording.raw") + "\"}"},
    };
    // The same bundle is played again with a new reply each time: a backend error, then a path in
    // a folder that does not exist.
    for (const Case& c : failures) {
        bundle.SetReply("rawaudiopath", c.reply);
        const PageRun failed = bundle.Play(Send("morvsaveaudio") + WaitFor("morvSaveAudioCallback"));
        EXPECT_EQ(FirstArgs(failed, "morvSaveAudioCallback"), std::vector<std::string>{"SaveFailure"}) << c.name;
    }
    // A failed save does not create the missing folder.
    EXPECT_FALSE(fs::exists(bundle.Path("missing")));
}

TEST(HeadlessPageCommands, FolderLaunchAndManual)
{
    MacMorvelBundle bundle;
    fs::create_directories(bundle.Resources() + "/docs");
    std::ofstream(bundle.Resources() + "/docs/QuickStartGuide.pdf") << "%PDF-1.4";
    const std::string file = bundle.Path("launched.jpg");
    std::ofstream(file) << "picture";
    const std::string picked = bundle.Path("picked");
    fs::create_directories(picked);
    // The first openPanel event carries a path and is given before the first morvchoosedir. The
    // second has no path, and the page gets "" for it.
    Json::Value chosen;
    chosen["event"] = "openPanel";
    chosen["path"] = picked;
    // "opener=true" lets the opens succeed. morvlaunch names an existing file and one that is
    // never created; only the first is opened, along with the manual.
    const PageRun run = bundle.Play(Compact(chosen) + "\n" + Send("morvchoosedir") + R"({"event":"openPanel"})" "\n" +
                                        Send("morvchoosedir") + WaitFor("ui:openPanel", 2) +
                                        Send("morvlaunch", Strings({file, bundle.Path("other.jpg")})) +
                                        Send("openmanual") + WaitFor("ui:open", 2),
                                    {"opener=true"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstArgs(run, "morvChooseDirCallback"), (std::vector<std::string>{picked, ""}));
    std::vector<std::string> opened;
    for (const Json::Value& line : run.Of("ui", "open")) {
        EXPECT_TRUE(line["opened"].asBool());
        opened.push_back(line["path"].asString());
    }
    std::vector<std::string> expected{file, bundle.Resources() + "/docs/QuickStartGuide.pdf"};
    // Both lists are sorted because the two opens may come in either order.
    std::sort(opened.begin(), opened.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

TEST(HeadlessPageCommands, VersionAnswersComeFromTheFeed)
{
    // Each feed route answers once with a fixed body or status. "/quote" holds a version with a
    // quote and a backslash inside it.
    auto server = std::make_unique<CRecordingHttpServer>(R"({"routes":{
        "/newer":[{"body":"{\"items\":[{\"version\":\"1.2.10\"},{\"version\":\"1.2.4\"}]}"}],
        "/equal":[{"body":"{\"items\":[{\"version\":\"1.2.3\"}]}"}],
        "/older":[{"body":"{\"items\":[{\"version\":\"1.1.9\"}]}"}],
        "/quote":[{"body":"{\"items\":[{\"version\":\"2.0\\\" \\\\beta\"}]}"}],
        "/broken":[{"status":500}],
        "/garbage":[{"body":"not a feed"}]}})");
    const std::string base = server->BaseAddress();
    struct Case {
        std::string feed;
        std::string version;  // the newer one answered; empty: none
        bool serverStopped;
        bool failed;  // the check could not be made
    };
    // The current version is 1.2.3. "/newer" must answer 1.2.10, which is newer by number (10 > 3)
    // though it sorts lower as text. 1.2.4 is newer too, but only 1.2.10 is expected. The
    // stopped-server case comes last, since reset stays in force.
    const Case cases[] = {
        {base + "/newer", "1.2.10", false, false}, {base + "/equal", "", false, false},
        {base + "/older", "", false, false},       {base + "/quote", "2.0\" \\beta", false, false},
        {base + "/broken", "", false, true},       {base + "/garbage", "", false, true},
        {base + "/newer", "", true, true},
    };
    for (const Case& c : cases) {
        // Resetting stops the server; base still holds its address, which now cannot be read.
        if (c.serverStopped)
            server.reset();
        MacMorvelBundle bundle;
        const PageRun run = bundle.Play(Send("currentversion") + Send("checkversion") + WaitFor("versionCheckCallback", 2),
                                        {"updateFeed=" + c.feed});
        EXPECT_EQ(run.exitCode, 0) << c.feed;
        const std::vector<std::string> texts = FirstArgs(run, "versionCheckCallback");
        ASSERT_EQ(texts.size(), 2u) << c.feed;
        // currentversion answers this exact text, whatever the feed.
        EXPECT_EQ(texts[0], R"({ "status" : "ok", "current" : "1.2.3" })");
        Json::Value answer;
        std::istringstream in(texts[1]);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &answer, nullptr)) << texts[1];
        EXPECT_EQ(answer["status"].asString(), c.failed ? "error" : "ok") << c.feed;
        EXPECT_EQ(answer["current"].asString(), "1.2.3");
        if (c.failed) {
            EXPECT_EQ(texts[1], R"({ "status" : "error", "current" : "1.2.3" })") << c.feed;
        } else if (c.version.empty()) {
            // Without a newer version, checkversion answers the same text as currentversion.
            EXPECT_EQ(texts[1], texts[0]) << c.feed;
        } else {
            EXPECT_EQ(answer["version"].asString(), c.version) << c.feed;
            // When there is a newer version, "version" comes before "current" in the answer text.
            EXPECT_LT(texts[1].find("\"version\""), texts[1].find("\"current\"")) << c.feed;
        }
        if (c.serverStopped) {
            EXPECT_NE(bundle.ConsoleLog().find("update check: cannot read the feed " + c.feed), std::string::npos);
        }
    }
}

TEST(HeadlessPageCommands, CommandLineSendsQuotedArgumentsAndAnswersTheReply)
{
    MacMorvelBundle bundle;
    // ["a","b c"] goes out as "a" "b c". The empty list sends nothing, and "quiet" is sent but,
    // with no callback name, answered nowhere.
    const PageRun run = bundle.Play(CommandLine({"a", "b c"}, "cb") + WaitFor("cb") + CommandLine({}, "cb") +
                                    CommandLine({"quiet"}, ""));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(bundle.Requests(), "\"a\" \"b c\"\n\"quiet\"\nexit\n");
    const std::vector<std::string> answers = FirstArgs(run, "cb");
    ASSERT_EQ(answers.size(), 1u);
    // The backend's own reply goes to the page as the callback's first argument.
    EXPECT_EQ(answers[0], R"({"message":"unknown command: \"a\"","status":"error"})");
    // No page call goes to an empty function name.
    EXPECT_TRUE(run.Of("page", "").empty());

    MacMorvelBundle broken;
    broken.SetModes("exit-before-reply");
    const PageRun failed = broken.Play(CommandLine({"a"}, "cb") + WaitFor("cb"));
    // A backend that exits before replying gives the fixed failure text.
    EXPECT_EQ(FirstArgs(failed, "cb"), std::vector<std::string>{"{'status':'error', 'message':'command failed'}"});
}

TEST(HeadlessPageCommands, ABackendThatNeverAnswersFailsTheCommandOnceTheReplyTimeIsOver)
{
    MacMorvelBundle bundle;
    bundle.SetModes("silent");
    // Far below the default reply time; the waits are bounded should it not hold.
    const PageRun run = bundle.Play(CommandLine({"hello"}, "cb") + R"({"waitFor":"cb","timeout":30})" "\n",
                                    {"replyTimeoutMs=300", "scriptEndWaitSeconds=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstArgs(run, "cb"), std::vector<std::string>{"{'status':'error', 'message':'command failed'}"});
    // rfind with position 0 is a starts-with test: the request was sent first.
    EXPECT_EQ(bundle.Requests().rfind("\"hello\"\n", 0), 0u) << bundle.Requests();
}

TEST(HeadlessPageCommands, WithoutABackendEachCommandAnswersWhatItCan)
{
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = SmallScans(bundle.Path("scans"), 2, 0);
    // The interpreter path does not exist, so no backend starts; each command still answers.
    const PageRun run = bundle.Play(Send("morvstitchthumbs") + Send("morvsaveaudio") + WaitFor("morvSaveAudioCallback") +
                                        CommandLine({"hello"}, "cb") + WaitFor("cb") +
                                        Send("morvstitch", PagePaths(scans)) + WaitForFinalStitch(),
                                    {"interpreter=" + bundle.Path("no-such-python")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.ArgsOf("morvStitchThumbsCallback"), std::vector<Json::Value>{NoThumbnailList()});
    EXPECT_EQ(FirstArgs(run, "morvSaveAudioCallback"), std::vector<std::string>{"SaveFailure"});
    EXPECT_EQ(FirstArgs(run, "cb"), std::vector<std::string>{"{'status':'error', 'message':'command failed'}"});
    // Without a backend the picture is still made, but it has no thumbnail.
    const Json::Value final = run.ArgsOf("morvStitchCallback").back();
    EXPECT_EQ(final[2].asString(), bundle.Path("scans/Stitchscan_01-scan_02.jpg"));
    EXPECT_EQ(final[3].asString(), "");
    EXPECT_EQ(final[4].asString(), "");
}

TEST(HeadlessPageCommands, EveryCommandThatAsksTheBackendAnswersWhenItDiesOrTalksNonsense)
{
    // A raw reply goes to the page as it came, whatever it holds.
    const struct {
        const char* mode;
        std::string commandAnswer;
    } cases[] = {{"exit-before-reply", "{'status':'error', 'message':'command failed'}"},
                 {"not-json", "this is not JSON {"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MacMorvelBundle bundle;
        bundle.SetModes(c.mode);
        const std::vector<std::string> scans = SmallScans(bundle.Path("scans"), 2, 0);
        // Each command waits for its own answer before the next, with bounded timeouts. The stitch
        // wait matches only the finished answer.
        const PageRun run = bundle.Play(
            Send("morvstitchthumbs") + WaitFor("morvStitchThumbsCallback", 1, "", 60) + Send("morvsaveaudio") +
            WaitFor("morvSaveAudioCallback", 1, "", 60) + CommandLine({"hello"}, "cb") + WaitFor("cb", 1, "", 60) +
            Send("morvstitch", PagePaths(scans)) + WaitFor("morvStitchCallback", 1, R"({"1":true})", 120));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Texts("error"), std::vector<std::string>());
        EXPECT_EQ(run.ArgsOf("morvStitchThumbsCallback"), std::vector<Json::Value>{NoThumbnailList()});
        EXPECT_EQ(FirstArgs(run, "morvSaveAudioCallback"), std::vector<std::string>{"SaveFailure"});
        EXPECT_EQ(FirstArgs(run, "cb"), std::vector<std::string>{c.commandAnswer});
        // The picture is made; only its thumbnail is missing.
        const std::string picture = bundle.Path("scans/Stitchscan_01-scan_02.jpg");
        ASSERT_FALSE(run.ArgsOf("morvStitchCallback").empty());
        const Json::Value final = run.ArgsOf("morvStitchCallback").back();
        Json::Value expected(Json::arrayValue);
        expected.append(100);
        expected.append(true);
        for (const std::string& text : {picture, std::string(), std::string(), std::string()})
            expected.append(text);
        EXPECT_EQ(final, expected);
        EXPECT_TRUE(IsJpeg(picture));
        // The requests start in script order, ending with the thumbnail request for the picture.
        EXPECT_EQ(bundle.Requests().rfind("stitch_list\nrawaudiopath\n\"hello\"\noverwrite_thumbnail \"" + picture + "\"\n", 0),
                  0u)
            << bundle.Requests();
    }
}

TEST(HeadlessPageCommands, ABackendKilledMidSessionIsStartedAgainForTheNextCommand)
{
    MacMorvelBundle bundle;
    // "die-on=die" makes the backend die on the command "die".
    bundle.SetModes("die-on=die");
    const PageRun run = bundle.Play(CommandLine({"die"}, "cb") + WaitFor("cb") + Send("morvstitchthumbs") +
                                    WaitFor("morvStitchThumbsCallback", 2));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstArgs(run, "cb"), std::vector<std::string>{"{'status':'error', 'message':'command failed'}"});
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchThumbsCallback");
    ASSERT_EQ(answers.size(), 2u);
    // The second thumbnail answer comes from a backend started again: it holds the thumbnail for
    // pictures/scan2.
    EXPECT_EQ(answers[1][1].asString(), bundle.Resources() + "/pictures/scan2_thumb.jpg");
    EXPECT_EQ(bundle.Requests().rfind("\"die\"\nstitch_list\n", 0), 0u) << bundle.Requests();
}

TEST(HeadlessPageCommands, CommandsAtOnceOnASlowBackendEachGetTheirOwnAnswer)
{
    MacMorvelBundle bundle;
    bundle.SetModes("slow");
    fs::create_directories(bundle.Resources() + "/audio");
    // All five commands are sent before any wait, so they are pending on the slow backend at once.
    // The two morvstitchthumbs give four answers in all.
    const PageRun run = bundle.Play(Send("morvstitchthumbs") + Send("morvsaveaudio") + CommandLine({"one"}, "cb1") +
                                    CommandLine({"two"}, "cb2") + Send("morvstitchthumbs") +
                                    WaitFor("morvStitchThumbsCallback", 4) + WaitFor("morvSaveAudioCallback") +
                                    WaitFor("cb1") + WaitFor("cb2"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstArgs(run, "cb1"), std::vector<std::string>{R"({"message":"unknown command: \"one\"","status":"error"})"});
    EXPECT_EQ(FirstArgs(run, "cb2"), std::vector<std::string>{R"({"message":"unknown command: \"two\"","status":"error"})"});
    EXPECT_EQ(FirstArgs(run, "morvSaveAudioCallback"), std::vector<std::string>{"SaveSuccess"});
    // Each thumbnail answer pairs its picture with that picture's own thumbnail, not with another
    // command's reply.
    for (const Json::Value& args : run.ArgsOf("morvStitchThumbsCallback"))
        EXPECT_EQ(args[1].asString(), ThumbnailOf(args[0].asString())) << Compact(args);
}

TEST(HeadlessPageCommands, EveryCommandSentTwiceGetsTwoAnswersOneEach)
{
    // The second request comes while the first is pending; each must be answered once.
    const std::string userClosesLogin = R"({"event":"login.userClose"})" "\n";
    const struct {
        // finished is the argument index whose true value marks a final answer; -1 counts every
        // answer.
        std::string send;                                  // the request as one script line
        std::vector<std::pair<std::string, int>> answers;  // page function, position of "finished" or -1
        // The share and logout wait on a login the user must close; closing it ends both pending
        // requests.
        std::string then = "";                             // what ends the pending requests
    } cases[] = {
        {CommandLine({"hello"}, "cb"), {{"cb", -1}}},
        {Send("currentversion"), {{"versionCheckCallback", -1}}},
        {Send("checkversion"), {{"versionCheckCallback", -1}}},
        {Send("morvstitch", Strings({"nowhere/a.jpg", "nowhere/b.jpg"})), {{"morvStitchCallback", 1}}},
        {Send("morvstitchthumbs"), {{"morvStitchThumbsCallback", 3}}},
        {Send("morvuploadfacebook", Strings({"/nowhere/photo.jpg"})), {{"morvFacebookProgress", 2}}},
        {Send("morvchoosedir"), {{"morvChooseDirCallback", -1}}},
        {Send("morvrecordaudio"), {{"morvRecordAudioCallback", -1}}},
        {Send("morvstoprecordaudio"), {{"morvRecordAudioCallback", -1}}},
        {Send("morvresumerecord"), {{"morvRecordAudioCallback", -1}}},
        {Send("morvsaveaudio"), {{"morvSaveAudioCallback", -1}}},
        {Send("morvplaybackaudio"), {{"morvPlaybackAudioCallback", -1}, {"morvMonitorPlaybackAudioCallback", -1}}},
        {Send("morvstopplaybackaudio"), {{"morvPlaybackAudioCallback", -1}}},
        {Send("morvsharefacebook"), {{"morvShareFacebookCallback", -1}}, userClosesLogin},
        {Send("morvlogoutfacebook"), {{"morvShareFacebookCallback", -1}}, userClosesLogin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send);
        MacMorvelBundle bundle;
        // The line is sent twice in a row, then what ends the wait. Each function then waits for
        // its second counted answer.
        std::string script = c.send + c.send + c.then;
        for (const auto& [function, finished] : c.answers)
            script += WaitFor(function, 2, finished < 0 ? "" : R"({")" + std::to_string(finished) + R"(":true})", 60);
        const PageRun run = bundle.Play(script, {"facebookGraphBase=http://127.0.0.1:1"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Texts("error"), std::vector<std::string>());
        for (const auto& [function, finished] : c.answers) {
            size_t answers = 0;
            for (const Json::Value& args : run.ArgsOf(function))
                answers += finished < 0 || args[finished].asBool();
            EXPECT_EQ(answers, 2u) << function;
        }
    }
}

TEST(HeadlessPageCommands, AStitchThatFailsPartWayAnswersTheProgressItReached)
{
    // The last of four scans is cut short: the run fails as it reads that scan's
    // features, within the first of its seven stages.
    MacMorvelBundle bundle;
    const std::vector<std::string> scans = SmallScans(bundle.Path("scans"), 4, 0);
    const std::string damaged = scans.back();
    // Halving the last scan's size cuts it short.
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    const PageRun run = bundle.Play(Send("morvstitch", PagePaths(scans)) + WaitForFinalStitch());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> answers = run.ArgsOf("morvStitchCallback");
    ASSERT_GE(answers.size(), 2u);
    const Json::Value& final = answers.back();
    // The final answer keeps its progress number but has no picture, no thumbnail and "exception".
    EXPECT_EQ(Compact(final), "[" + std::to_string(final[0].asInt()) + R"(,true,"","","exception",""])");
    // It repeats the previous answer's progress, without moving it on.
    EXPECT_EQ(final[0], answers[answers.size() - 2][0]) << "the progress reached, not more";
    EXPECT_GT(final[0].asInt(), 0);
    // 100 / 7 is 14 in integer division: the failure comes within the first of seven stages.
    EXPECT_LE(final[0].asInt(), 100 / 7);
}
