#include <gtest/gtest.h>

#include <json/json.h>

#include "ShellFixture.h"
#include "VersionAnswers.h"

using cocoa::ScriptValue;
using namespace std::chrono_literals;

TEST(VersionAnswers, AreTheTextsOfThePartWithVersionsEscaped)
{
    EXPECT_EQ(VersionAnswer("1.2.3"), R"({ "status" : "ok", "current" : "1.2.3" })");
    EXPECT_EQ(NewerVersionAnswer("2.0", "1.2.3"), R"({ "status" : "ok", "version" : "2.0", "current" : "1.2.3" })");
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
    const Case cases[] = {
        {"", VersionAnswer("1.2.3")},
        {R"({"items":[{"version":"1.10.0"}]})", NewerVersionAnswer("1.10.0", "1.2.3")},
        {R"({"items":[{"version":"1.2.3"}]})", VersionAnswer("1.2.3")},
        {R"({"items":[{"version":"1.1"}]})", VersionAnswer("1.2.3")},
    };
    for (const Case& c : cases) {
        CommandsFixture shell;
        shell.feed.body = c.feed;
        shell.delegate->sendMessage(ScriptValue::String("checkversion"), ScriptValue::Array({}));
        EXPECT_TRUE(shell.loop.RunUntil([&] { return !shell.Answers("versionCheckCallback").empty(); }, 30s));
        EXPECT_EQ(shell.Answers("versionCheckCallback"), std::vector<std::string>{c.answer}) << c.feed;
    }
    CommandsFixture shell;
    shell.delegate->sendMessage(ScriptValue::String("currentversion"), ScriptValue::Array({}));
    EXPECT_EQ(shell.Answers("versionCheckCallback"), std::vector<std::string>{VersionAnswer("1.2.3")});
}

TEST(PageCommands, LaunchAndManualOpenOneFileEach)
{
    cocoa::ScopedLogRecorder log;
    CommandsFixture shell;
    shell.delegate->sendMessage(ScriptValue::String("morvlaunch"),
                                ScriptValue::Array({ScriptValue::String("/scans/a.jpg"), ScriptValue::String("/b")}));
    shell.delegate->sendMessage(ScriptValue::String("openmanual"), ScriptValue::Array({}));
    shell.delegate->sendMessage(ScriptValue::String("morvlaunch"), ScriptValue::Array({ScriptValue::Number(1)}));
    shell.Settle();
    auto opened = shell.workspace.Opened();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"/scans/a.jpg", shell.resources + "/docs/QuickStartGuide.pdf"}));
    EXPECT_TRUE(log.Contains("Exception in morvLaunch: expected a string, got number"));
}

TEST(PageCommands, ChosenFolderIsAnsweredAndACancelIsNot)
{
    CommandsFixture shell;
    shell.panelAnswers.Queue(std::nullopt);
    shell.panelAnswers.Queue(shell.folder.path().string());
    for (int i = 0; i < 2; ++i)
        shell.delegate->sendMessage(ScriptValue::String("morvchoosedir"), ScriptValue::Array({}));
    shell.loop.RunPending();
    EXPECT_EQ(shell.Answers("morvChooseDirCallback"), std::vector<std::string>{shell.folder.path().string()});
    EXPECT_EQ(shell.ui.OfKind("openPanel").size(), 2u);
}

TEST(PageCommands, CommandLineSendsQuotedArgumentsAndAnswersTheReply)
{
    cocoa::ScopedLogRecorder log;
    CommandsFixture shell;
    auto send = [&](std::vector<ScriptValue> args, const char* callback) {
        shell.delegate->commandLine(ScriptValue::Array(std::move(args)), ScriptValue::String(callback));
        shell.Settle();
    };
    send({ScriptValue::String("a"), ScriptValue::String("b c")}, "cb");
    send({}, "cb");                                                  // nothing sent, nothing answered
    send({ScriptValue::String("x\"; exit")}, "cb");                 // refused: failure text, no request
    send({ScriptValue::String("quiet")}, "");                        // sent, not answered
    EXPECT_EQ(shell.Requests(), "\"a\" \"b c\"\n\"quiet\"\n");
    const auto answers = shell.Answers("cb");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].find("unknown command"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1], "{'status':'error', 'message':'command failed'}");
    EXPECT_TRUE(log.Contains("command: \"a\" \"b c\""));
    EXPECT_TRUE(log.Contains("calling: cb"));
}

TEST(PageCommands, CommandLineWithoutABackendAnswersTheFailureText)
{
    ShellFixture shell;
    shell.interpreter = shell.folder.Path("no-such-python");
    shell.Launch();
    shell.delegate->commandLine(ScriptValue::Array({ScriptValue::String("hello")}), ScriptValue::String("cb"));
    EXPECT_TRUE(shell.loop.RunUntil([&] { return shell.threads.Running() == 0; }, 30s));
    shell.loop.RunPending();
    const auto calls = shell.page.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second[0].AsString(), "{'status':'error', 'message':'command failed'}");
}
