// The headless MacMorvel end to end: a bundle in a temporary folder, the fake
// backend as its interpreter, a page-driver script.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "HeadlessRun.h"

TEST(HeadlessMacMorvel, StartsOnlyOnSystemsFrom10_5_8)
{
    struct Case {
        const char* version;
        int exitCode;
    };
    // The cases fall on either side of 10.5.8, and the later ones have larger first numbers.
    const Case cases[] = {{"10.4.11", 1}, {"10.5.7", 1}, {"10.5.8", 0}, {"10.6.0", 0}, {"11.0.0", 0}, {"14.2.1", 0}};
    for (const Case& c : cases) {
        MacMorvelBundle bundle;
        // An empty script leaves only what the program does at startup.
        const PageRun run = bundle.Play("", {std::string("systemVersion=") + c.version});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.version;
        EXPECT_TRUE(run.allJson) << c.version;
        // The version line is on standard error whether the program starts or not.
        EXPECT_NE(run.err.find(std::string("Mac OX-X Version: ") + c.version), std::string::npos) << c.version;
        const auto alerts = run.Of("ui", "alert");
        if (c.exitCode == 1) {
            ASSERT_EQ(alerts.size(), 1u) << c.version;
            EXPECT_EQ(alerts[0]["style"].asString(), "critical");
            // These texts come from the strings.json that MacMorvelBundle writes into the bundle.
            EXPECT_EQ(alerts[0]["message"].asString(), "Too old");
            EXPECT_EQ(alerts[0]["informative"].asString(), "Needs 10.5.8");
            EXPECT_EQ(alerts[0]["buttons"][0].asString(), "Quit");
            EXPECT_TRUE(run.Of("ui", "title").empty()) << c.version;
        } else {
            EXPECT_TRUE(alerts.empty()) << c.version;
            ASSERT_EQ(run.Of("ui", "title").size(), 1u) << c.version;
            EXPECT_EQ(run.Of("ui", "title")[0]["title"].asString(), "Morvel page");
            const auto labels = run.Of("ui", "label");
            ASSERT_EQ(labels.size(), 2u) << c.version;
            // "Starting" is the bundle's Label_Startup; the second label starts hidden.
            EXPECT_EQ(labels[0]["text"].asString(), "Starting");
            EXPECT_TRUE(labels[1]["hidden"].asBool());
        }
    }
}

TEST(HeadlessMacMorvel, ConsoleLogGathersTheDelegateAndTheBackendAcrossRuns)
{
    MacMorvelBundle bundle;
    // The stderr-noise mode makes the fake write a line on its standard error, which has to end up
    // in console.log.
    bundle.SetModes("stderr-noise");
    const std::string script = R"({"call":"sendMessage","args":["morvstitch",[]]})"
                               "\n"
                               R"({"event":"diagnosticButton"})"
                               "\n";
    // Two runs on one bundle: a count equal to the run number shows the log is added to, not
    // started again.
    for (int run = 1; run <= 2; ++run) {
        const PageRun result = bundle.Play(script);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.allJson);
        const std::string log = bundle.ConsoleLog();
        EXPECT_EQ(Occurrences(log, "didClearWindowObject:forFrame: index.html\n"), static_cast<size_t>(run));
        EXPECT_EQ(Occurrences(log, "sendMessage 'morvstitch'\n"), static_cast<size_t>(run));
        EXPECT_EQ(Occurrences(log, "fake backend noise on stderr\n"), static_cast<size_t>(run));
    }
    // Only what the program logs before the log is open stays on standard error.
    EXPECT_EQ(bundle.ConsoleLog().find("Mac OX-X Version"), std::string::npos);
}

TEST(HeadlessMacMorvel, DiagnosticButtonPrintsTheHelloReplyAsJsonLines)
{
    MacMorvelBundle bundle;
    const PageRun run = bundle.Play(R"({"event":"diagnosticButton"})" "\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.allJson);
    const auto printed = run.Texts("stdout");
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Key: hello, value: fake backend"), printed.end());
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Key: status, value: ok"), printed.end());
    EXPECT_EQ(printed.back(), "command line exit status: 0");
    // The diagnostic button sends hello and then exit, and nothing else.
    EXPECT_EQ(bundle.Requests(), "hello\nexit\n");
}

TEST(HeadlessMacMorvel, DiagnosticButtonOnASilentBackendGivesUpAndTheNextCommandIsAnswered)
{
    MacMorvelBundle bundle;
    // The backend answers nothing, so the button has to give up before the next command can get
    // its answer.
    bundle.SetModes("silent");
    const PageRun run = bundle.Play(R"({"event":"diagnosticButton"})" "\n"
                                    R"({"call":"sendMessage","args":["currentversion",[]]})" "\n"
                                    R"({"waitFor":"versionCheckCallback","timeout":60})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Texts("error"), std::vector<std::string>());
    ASSERT_EQ(run.ArgsOf("versionCheckCallback").size(), 1u);
    // The 1.2.3 matches CFBundleVersion in the bundle's Info.json.
    EXPECT_EQ(run.ArgsOf("versionCheckCallback")[0][0].asString(), R"({ "status" : "ok", "current" : "1.2.3" })");
    // No "Key: " line may be printed, since no hello reply came.
    for (const std::string& line : run.Texts("stdout"))
        EXPECT_EQ(line.rfind("Key: ", 0), std::string::npos) << line;
}

TEST(HeadlessMacMorvel, WithoutAnInterpreterThePageLoadsAndNothingBreaks)
{
    MacMorvelBundle bundle;
    // The interpreter path names a file that does not exist in the bundle's folder.
    const PageRun run = bundle.Play(R"({"event":"diagnosticButton"})" "\n" R"({"call":"sendMessage","args":["morvstitchthumbs",[]]})" "\n",
                                {"interpreter=" + bundle.Path("no-such-python")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.allJson);
    EXPECT_EQ(run.Of("ui", "title").size(), 1u);
    EXPECT_TRUE(run.Texts("stdout").empty());
}

TEST(HeadlessMacMorvel, ScriptEndingDuringASlowReplyStillGetsItsLines)
{
    MacMorvelBundle bundle;
    bundle.SetModes("slow");
    // The script has no final newline and ends while the reply is still slow, yet the reply's
    // lines must still be printed.
    const PageRun run = bundle.Play(R"({"event":"diagnosticButton"})");
    EXPECT_EQ(run.exitCode, 0);
    const auto printed = run.Texts("stdout");
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Key: hello, value: fake backend"), printed.end());
}

TEST(HeadlessMacMorvel, BadLinesAreReportedAndAnUnmetWaitEndsTheRun)
{
    MacMorvelBundle bundle;
    const PageRun run = bundle.Play(
        "not json\n"
        R"({"call":"sendMessage","frame":"https://ads.example/x.html","args":["morvstitchthumbs",[]]})" "\n"
        R"({"call":"dealloc"})" "\n"
        R"({"event":"nothing"})" "\n"
        R"({"waitFor":"morvStitchCallback","timeout":0.2})" "\n"
        R"({"event":"alert","message":"never shown"})" "\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.allJson);
    // A call from another frame's address finds no app, so sendMessage never reaches the delegate,
    // and the log holds no sendMessage.
    EXPECT_EQ(run.Texts("error"),
              (std::vector<std::string>{"line 1: not JSON", "line 2: app is undefined",
                                        "line 3: app.dealloc is not a function", "line 4: unknown event \"nothing\"",
                                        "line 5: timed out waiting for morvStitchCallback (0 of 1)"}));
    EXPECT_TRUE(run.Of("ui", "sheet").empty());
    EXPECT_EQ(Occurrences(bundle.ConsoleLog(), "sendMessage"), 0u);
}

// A line that parses but names no event, or gives a member of the wrong kind, is as
// bad a line as one that does not parse; a call the page refuses is not.
TEST(HeadlessMacMorvel, EventLinesThatAreWrongAreBadLines)
{
    struct Case {
        const char* line;
        const char* error;
        int exitCode;
    };
    const Case cases[] = {
        {R"({"event":"windowObjectClear"})", R"(line 2: unknown event "windowObjectClear")", 2},
        {R"({"event":"title","title":7})", R"(line 2: "title" is not a text)", 2},
        {R"({"event":"openPanel","path":5})", R"(line 2: "path" is neither a text nor null)", 2},
        {R"({"event":"commit","address":[]})", R"(line 2: "address" is not a text)", 2},
        {R"({"call":"sendMessage","frame":"https://ads.example/x.html","args":["morvstitchthumbs",[]]})",
         "line 2: app is undefined", 0},
    };
    for (const Case& c : cases) {
        MacMorvelBundle bundle;
        const PageRun run = bundle.Play(std::string(R"({"event":"alert","message":"first"})") + "\n" + c.line + "\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.line;
        EXPECT_EQ(run.Texts("error"), std::vector<std::string>{c.error}) << c.line;
    }
}

TEST(HeadlessMacMorvel, PageEventsShowWhatAScreenWould)
{
    MacMorvelBundle bundle;
    const PageRun run = bundle.Play(R"({"event":"alert","message":"Done \u00e9"})" "\n"
                                R"({"event":"contextMenu"})" "\n"
                                R"({"event":"title","title":"New title"})" "\n"
                                R"({"waitFor":"ui:sheet","timeout":30})" "\n"
                                R"({"event":"closeWindow"})" "\n");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.Of("ui", "sheet").size(), 1u);
    EXPECT_EQ(run.Of("ui", "sheet")[0]["message"].asString(), "Done \xC3\xA9");
    ASSERT_EQ(run.Of("ui", "sheet")[0]["buttons"].size(), 1u);
    EXPECT_EQ(run.Of("ui", "sheet")[0]["buttons"][0].asString(), "Close");
    ASSERT_EQ(run.Of("ui", "contextMenu").size(), 1u);
    EXPECT_EQ(run.Of("ui", "contextMenu")[0]["items"].size(), 0u);
    const auto titles = run.Of("ui", "title");
    // Two titles: the one from the page load and the one from the title event.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1]["title"].asString(), "New title");
    EXPECT_EQ(run.Of("ui", "window").size(), 1u);
}

TEST(HeadlessMacMorvel, BadUsageOrNoBundleOrAnUnreadableScriptIs64)
{
    CTempFolder folder;
    MacMorvelBundle bundle;
    // Each case is an unknown flag, a bundle or script path with nothing usable at it, or a
    // version that is not a number.
    const std::vector<std::vector<std::string>> cases = {
        {MACMORVEL_PROGRAM, "--frobnicate"},
        {MACMORVEL_PROGRAM, "--bundle", folder.Path("missing")},
        {MACMORVEL_PROGRAM, "--bundle", folder.Path("")},
        {MACMORVEL_PROGRAM, "--set", "systemVersion=new"},
        {MACMORVEL_PROGRAM, "--script", folder.Path("missing.jsonl")},
        {MACMORVEL_PROGRAM, "--bundle", bundle.Root(), "--script", folder.Path("")},
    };
    for (const auto& args : cases) {
        const ProgramRun run = RunProgram(args, folder.Path(""));
        EXPECT_EQ(run.exitCode, 64) << args[1];
        // Usage errors print nothing on standard output and put "MacMorvel: " on standard error.
        EXPECT_TRUE(run.out.empty()) << args[1];
        EXPECT_NE(run.err.find("MacMorvel: "), std::string::npos) << args[1];
    }
}

TEST(HeadlessMacMorvel, HelpPrintsTheUsage)
{
    CTempFolder folder;
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun run = RunProgram({MACMORVEL_PROGRAM, help}, folder.Path(""));
        EXPECT_EQ(run.exitCode, 0) << help;
        // rfind from 0 returns 0 only when the output starts with the usage text.
        EXPECT_EQ(run.out.rfind("usage: MacMorvel", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
}

// The backend gets its pipes and standard error, nothing else of the program's.
TEST(HeadlessMacMorvel, TheBackendInheritsOnlyItsPipesAndStandardError)
{
    MacMorvelBundle bundle;
    const PageRun run = bundle.Play(R"({"event":"diagnosticButton"})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The fake lists its open descriptors, one per line, each starting with its number.
    const std::string listed = ReadWhole(bundle.Resources() + "/fake-fds.txt");
    std::vector<std::string> numbers;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        numbers.push_back(line.substr(0, line.find(' ')));
    std::sort(numbers.begin(), numbers.end());
    // Sorting makes the order of the listing not matter; the descriptors must be exactly 0, 1 and
    // 2.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"})) << listed;
}
