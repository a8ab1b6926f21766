/*
 * Tests of the commands the page sends to the shell: version checks against a scripted feed,
 * opening files, choosing a folder, the command line to the backend, and what each command answers
 * with a slow backend or with none. Each test builds a launched fixture, sends a message as the
 * page would, and runs the main loop until the command threads end. It then reads back the page
 * calls: an answer is the first argument of each call of a page function. It also reads the
 * requests file the fake backend wrote. A version check is answered from a background thread, so
 * those tests wait on the loop before they read.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include "ScanSet.h"
#include "ShellFixture.h"
#include "VersionAnswers.h"

using cocoa::ScriptValue;
using namespace std::chrono_literals;

// The expected texts fix the field order: status, then version when there is a newer one, then
// current. The last part shows that a quote and a backslash in a version are escaped: the text
// still parses as JSON, gives back the same string, and keeps version before current.
TEST(VersionAnswers, AreTheTextsOfThePartWithVersionsEscaped)
{
    EXPECT_EQ(VersionAnswer("1.2.3"), R"({ "status" : "ok", "current" : "1.2.3" })");
    EXPECT_EQ(NewerVersionAnswer("2.0", "1.2.3"), R"({ "status" : "ok", "version" : "2.0", "current" : "1.2.3" })");
    EXPECT_EQ(FailedVersionAnswer("1.2.3"), R"({ "status" : "error", "current" : "1.2.3" })");
    const std::string text = NewerVersionAnswer("2\"0\\", "1.2.3");
    Json::Value value;
    std::istringstream in(text);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr)) << text;
    EXPECT_EQ(value["version"].asString(), "2\"0\\");
    EXPECT_LT(text.find("\"version\""), text.find("\"current\""));
}

TEST(PageCommands, VersionCommandsAnswerThePage)
{
    struct Case {
        const char* feed;
        std::string answer;
    };
    // An empty body makes the feed fail, and unparsable text fails too; both give the failed
    // answer with the bundle's 1.2.3. That 1.10.0 counts as newer than 1.2.3 shows the parts
    // compare as numbers, not as text. 1.2.3 and 1.1 are not newer, so only the current version is
    // answered.
    const Case cases[] = {
        {"", FailedVersionAnswer("1.2.3")},
        {"garbage", FailedVersionAnswer("1.2.3")},
        {R"({"items":[{"version":"1.10.0"}]})", NewerVersionAnswer("1.10.0", "1.2.3")},
        {R"({"items":[{"version":"1.2.3"}]})", VersionAnswer("1.2.3")},
        {R"({"items":[{"version":"1.1"}]})", VersionAnswer("1.2.3")},
    };
    // A fresh fixture for each case, so the answer list holds that case's answer alone.
    for (const Case& c : cases) {
        CommandsFixture shell;
        shell.feed.body = c.feed;
        shell.delegate->sendMessage(ScriptValue::String("checkversion"), ScriptValue::Array({}));
        // The answer comes from a background thread; 30 seconds is only an upper bound on the
        // wait.
        EXPECT_TRUE(shell.loop.RunUntil([&] { return !shell.Answers("versionCheckCallback").empty(); }, 30s));
        EXPECT_EQ(shell.Answers("versionCheckCallback"), std::vector<std::string>{c.answer}) << c.feed;
    }
    CommandsFixture shell;
    shell.delegate->sendMessage(ScriptValue::String("currentversion"), ScriptValue::Array({}));
    // Read right after sending, with no loop run, so this answer is made during the send itself.
    EXPECT_EQ(shell.Answers("versionCheckCallback"), std::vector<std::string>{VersionAnswer("1.2.3")});
}

// Closing must not wait for a feed that does not answer: the check is canceled, and
// the page hears that it could not be made.
TEST(PageCommands, TerminationCancelsAVersionCheckOnASilentFeed)
{
    CommandsFixture shell;
    shell.feed.silent = true;
    shell.delegate->sendMessage(ScriptValue::String("checkversion"), ScriptValue::Array({}));
    // Waits until the check's thread runs, so termination meets a fetch that is still blocked.
    ASSERT_TRUE(shell.loop.RunUntil([&] { return shell.threads.Running() == 1; }, 30s));
    // The silent feed waits up to 60 seconds unless canceled, so a true result here within the
    // test means termination canceled the fetch.
    EXPECT_TRUE(shell.delegate->applicationWillTerminate()) << "every command ended";
    // A canceled fetch still answers the page, with the failure text.
    EXPECT_EQ(shell.Answers("versionCheckCallback"), std::vector<std::string>{FailedVersionAnswer("1.2.3")});
}

TEST(PageCommands, LaunchAndManualOpenOneFileEach)
{
    cocoa::ScopedLogRecorder log;
    CommandsFixture shell;
    // Only the first path is opened; "/b" is absent from the expected list.
    shell.delegate->sendMessage(ScriptValue::String("morvlaunch"),
                                ScriptValue::Array({ScriptValue::String("/scans/a.jpg"), ScriptValue::String("/b")}));
    shell.delegate->sendMessage(ScriptValue::String("openmanual"), ScriptValue::Array({}));
    shell.delegate->sendMessage(ScriptValue::String("morvlaunch"), ScriptValue::Array({ScriptValue::Number(1)}));
    shell.Settle();
    auto opened = shell.workspace.Opened();
    // Sorted so the check does not depend on which open lands first.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"/scans/a.jpg", shell.resources + "/docs/QuickStartGuide.pdf"}));
    // A number where a path belongs throws; the exception is logged and nothing is opened.
    EXPECT_TRUE(log.Contains("Exception in morvLaunch: expected a string, got number"));
}

TEST(PageCommands, ChosenFolderIsAnsweredAndACancelGetsAnEmptyPath)
{
    CommandsFixture shell;
    // Panel answers are taken in queue order: the first is a cancel, the second the folder.
    shell.panelAnswers.Queue(std::nullopt);
    shell.panelAnswers.Queue(shell.folder.path().string());
    for (int i = 0; i < 2; ++i)
        shell.delegate->sendMessage(ScriptValue::String("morvchoosedir"), ScriptValue::Array({}));
    shell.loop.RunPending();
    // The cancel answers an empty path, and the order of answers follows the order of the panels.
    EXPECT_EQ(shell.Answers("morvChooseDirCallback"), (std::vector<std::string>{"", shell.folder.path().string()}));
    EXPECT_EQ(shell.ui.OfKind("openPanel").size(), 2u);
}

TEST(PageCommands, CommandLineSendsQuotedArgumentsAndAnswersTheReply)
{
    cocoa::ScopedLogRecorder log;
    CommandsFixture shell;
    // Settling after each send keeps the answers in the order of the sends.
    auto send = [&](std::vector<ScriptValue> args, const char* callback) {
        shell.delegate->commandLine(ScriptValue::Array(std::move(args)), ScriptValue::String(callback));
        shell.Settle();
    };
    send({ScriptValue::String("a"), ScriptValue::String("b c")}, "cb");
    send({}, "cb");                                                  // nothing sent, nothing answered
    send({ScriptValue::String("x\"; exit")}, "cb");                 // refused: failure text, no request
    send({ScriptValue::String("quiet")}, "");                        // sent, not answered
    send({ScriptValue::String("a"), ScriptValue::Number(4)}, "cb");  // a wrong kind: refused by name, not sent
    send({ScriptValue::Null()}, "cb");
    // One line per command that reached the backend, each argument quoted and separated by spaces;
    // refused and empty commands leave no line.
    EXPECT_EQ(shell.Requests(), "\"a\" \"b c\"\n\"quiet\"\n");
    const auto answers = shell.Answers("cb");
    ASSERT_EQ(answers.size(), 4u);
    // The fake backend does not know "a", and its reply is answered as it is.
    EXPECT_NE(answers[0].find("unknown command"), std::string::npos) << answers[0];
    // Failure answers use single quotes, and the argument position in them counts from 1.
    EXPECT_EQ(answers[1], "{'status':'error', 'message':'command failed'}");
    EXPECT_EQ(answers[2], "{'status':'error', 'message':'argument 2: expected a string, got number'}");
    EXPECT_EQ(answers[3], "{'status':'error', 'message':'argument 1: expected a string, got null'}");
    EXPECT_TRUE(log.Contains("command: \"a\" \"b c\""));
    EXPECT_TRUE(log.Contains("calling: cb"));
    EXPECT_TRUE(log.Contains("command refused: argument 2: expected a string, got number"));
}

TEST(PageCommands, CommandLineWithoutABackendAnswersTheFailureText)
{
    ShellFixture shell;
    // Set before Launch, because the pipe factory reads the interpreter path when a pipe is made.
    shell.interpreter = shell.folder.Path("no-such-python");
    shell.Launch();
    shell.delegate->commandLine(ScriptValue::Array({ScriptValue::String("hello")}), ScriptValue::String("cb"));
    EXPECT_TRUE(shell.loop.RunUntil([&] { return shell.threads.Running() == 0; }, 30s));
    shell.loop.RunPending();
    const auto calls = shell.page.Calls();
    // The failure text is the only call into the page.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second[0].AsString(), "{'status':'error', 'message':'command failed'}");
}

TEST(PageCommands, WithoutABackendEachCommandAnswersAsAfterAFailedExchange)
{
    BackendSetup none;
    none.missing = true;
    CommandsFixture shell(none);
    scangen::ScanSetOptions options;
    options.pieces = 2;
    options.seed = 5;
    // A fixed seed gives the same two overlapping pieces on each run.
    const std::vector<std::string> scans = scangen::MakeScanSet(shell.folder.Path("scans"), options).PiecePaths();
    shell.Send("morvstitchthumbs");
    shell.Send("morvsaveaudio");
    shell.Send("morvstitch", {ScriptValue::String(scans[0]), ScriptValue::String(scans[1])});
    shell.delegate->commandLine(ScriptValue::Array({ScriptValue::String("hello")}), ScriptValue::String("cb"));
    shell.Settle();

    // The thumbnail answer without a backend: four nulls and -1.
    const std::vector<ScriptValue> noList{ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(),
                                          ScriptValue::Null(), ScriptValue::Number(-1)};
    EXPECT_EQ(shell.CallsOf("morvStitchThumbsCallback"), std::vector<std::vector<ScriptValue>>{noList});
    EXPECT_EQ(shell.Answers("morvSaveAudioCallback"), std::vector<std::string>{"SaveFailure"});
    EXPECT_EQ(shell.Answers("cb"), std::vector<std::string>{"{'status':'error', 'message':'command failed'}"});
    const auto stitched = shell.CallsOf("morvStitchCallback");
    ASSERT_FALSE(stitched.empty());
    // The stitch itself still runs without a backend: it finishes with the picture, but with no
    // thumbnail and no error.
    const auto& final = stitched.back();
    EXPECT_TRUE(final[1].AsBool());
    EXPECT_EQ(final[2].AsString(), shell.folder.Path("scans/Stitchscan_01-scan_02.jpg"));
    EXPECT_EQ(final[3].AsString(), "");
    EXPECT_EQ(final[4].AsString(), "");
}

TEST(PageCommands, CommandsAtOnceOnASlowBackendEachGetTheirOwnReply)
{
    BackendSetup slow;
    slow.modes = "slow";
    CommandsFixture shell(slow);
    // The audio folder exists before the save, and the save is expected to succeed.
    std::filesystem::create_directories(shell.resources + "/audio");
    shell.Send("morvstitchthumbs");
    shell.Send("morvsaveaudio");
    for (const char* word : {"one", "two", "three"})
        shell.delegate->commandLine(ScriptValue::Array({ScriptValue::String(word)}),
                                    ScriptValue::String(std::string("cb_") + word));
    shell.Send("morvstitchthumbs");
    shell.Settle();

    // The three command lines overlap on the slow backend; each callback must get exactly one
    // reply.
    for (const char* word : {"one", "two", "three"}) {
        const auto answers = shell.Answers(std::string("cb_") + word);
        ASSERT_EQ(answers.size(), 1u) << word;
        // Quotes arrive escaped in the answer, so the word checks that each reply names its own
        // command rather than another's.
        EXPECT_NE(answers[0].find(std::string("unknown command: \\\"") + word + "\\\""), std::string::npos)
            << answers[0];
    }
    EXPECT_EQ(shell.Answers("morvSaveAudioCallback"), std::vector<std::string>{"SaveSuccess"});
    const std::string pictures = shell.resources + "/pictures/";
    const auto thumbs = shell.CallsOf("morvStitchThumbsCallback");
    // Two thumbnail commands give four calls: one for each of the two pictures, per command.
    ASSERT_EQ(thumbs.size(), 4u);
    for (const auto& args : thumbs) {
        const std::string picture = args[0].AsString();
        EXPECT_TRUE(picture == pictures + "scan1.jpg" || picture == pictures + "scan2.jpg") << picture;
        // Each thumbnail is the picture's name with "_thumb" before ".jpg", at 160x120.
        EXPECT_EQ(args[1].AsString(), picture.substr(0, picture.size() - 4) + "_thumb.jpg");
        EXPECT_EQ(args[2].AsString(), "160x120");
    }
}
