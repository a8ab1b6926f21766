// The headless MacMorvel under a limit on processes and threads (`ulimit -u N`, a user
// other than root): what cannot start fails by name, every page request is answered.

#include <gtest/gtest.h>

#include <unistd.h>

#include "HeadlessRun.h"
#include "ProcessLimit.h"
#include "StitchedFiles.h"

namespace {

// Adds the newline that ends a script line, so calls joined with + stay one per line.
std::string Call(const std::string& line) { return line + "\n"; }

TEST(MacMorvelProcessLimit, WithoutAThreadForTheScriptItEndsSayingSo)
{
    MacMorvelBundle bundle;
    // With a limit of one there is no room beyond the program's first thread, so starting the
    // script's thread fails with EAGAIN, and the message must carry the C library's text for that
    // error.
    const PageRun run = ParsePageRun(RunProgram(
        UnderProcessLimit(1, bundle.Arguments(Call(R"({"call":"commandLine","args":[["hello"],"cb"]})"))),
        bundle.Path("")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("MacMorvel: cannot start the thread that plays the script: Resource temporarily unavailable"),
              std::string::npos)
        << run.err;
    // The script never ran, so the backend received no request at all.
    EXPECT_EQ(bundle.Requests(), "");
}

// Four: the first thread, the signal watcher's, the plain output's reader's and the
// script's. No command, no backend and no update check gets one.
TEST(MacMorvelProcessLimit, ACommandWhoseThreadCannotStartIsAnsweredAsFailed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the limit counts this user's other processes too; only root can run the program alone";
    MacMorvelBundle bundle;
    const std::string script =
        Call(R"({"call":"commandLine","args":[["hello"],"cb"]})") + Call(R"({"waitFor":"cb"})") +
        Call(R"({"call":"sendMessage","args":["morvstitchthumbs",[]]})") +
        Call(R"({"waitFor":"morvStitchThumbsCallback"})") +
        Call(R"({"call":"sendMessage","args":["morvstitch",["a.jpg","b.jpg"]]})") +
        Call(R"({"waitFor":"morvStitchCallback"})") + Call(R"({"call":"sendMessage","args":["checkversion",[]]})") +
        Call(R"({"waitFor":"versionCheckCallback"})");
    const PageRun run = ParsePageRun(RunProgram(UnderProcessLimit(4, bundle.Arguments(script)), bundle.Path("")));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.ArgsOf("cb").size(), 1u);
    // A command that fails to start still answers the page: commandLine's callback receives this
    // error text, so every waitFor in the script is met and the run ends with 0.
    EXPECT_EQ(run.ArgsOf("cb")[0][0].asString(), "{'status':'error', 'message':'no thread could be started for it'}");
    ASSERT_EQ(run.ArgsOf("morvStitchThumbsCallback").size(), 1u);
    // The stitching commands answer their own callbacks in failure form. Thumbs puts -1 as its
    // fifth argument; stitch puts true second and the text exception fifth.
    EXPECT_EQ(run.ArgsOf("morvStitchThumbsCallback")[0][4].asInt(), -1);
    ASSERT_EQ(run.ArgsOf("morvStitchCallback").size(), 1u);
    EXPECT_TRUE(run.ArgsOf("morvStitchCallback")[0][1].asBool());
    EXPECT_EQ(run.ArgsOf("morvStitchCallback")[0][4].asString(), "exception");
    ASSERT_EQ(run.ArgsOf("versionCheckCallback").size(), 1u);
    EXPECT_NE(run.ArgsOf("versionCheckCallback")[0][0].asString().find("\"error\""), std::string::npos);
    // Only the three page commands are checked in the console log; the version check's failure is
    // seen through its callback above.
    for (const char* command : {"commandLine", "morvstitchthumbs", "morvstitch"})
        EXPECT_NE(bundle.ConsoleLog().find(std::string(command) +
                                           ": cannot start its thread: Resource temporarily unavailable"),
                  std::string::npos)
            << command << "\n"
            << bundle.ConsoleLog();
    EXPECT_EQ(bundle.Requests(), "") << "no backend could start";
}

}  // namespace
