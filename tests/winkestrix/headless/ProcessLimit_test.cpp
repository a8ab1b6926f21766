// The headless winkestrix under a limit on processes and threads (`ulimit -u N`, a user
// other than root): what it cannot do without fails by name, and a job whose thread
// cannot start is answered as failed.

#include "PageCommandsRun.h"
#include "ProcessLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(WinkestrixProcessLimit, WithoutTheThreadsItCannotDoWithoutItEndsSayingWhich)
{
    const struct {
        unsigned limit;
        const char* said;
    } cases[] = {
        {1, "winkestrix: cannot start the thread that plays the page script: Resource temporarily unavailable"},
        // The first thread, the signal watcher's, the plain output's reader's, the script's.
        {4, "winkestrix: the browser library cannot start: no thread could be started for it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        if (c.limit > 1 && geteuid() != 0)
            GTEST_SKIP() << "the limit counts this user's other processes too; only root can run the program alone";
        WinkestrixFolder folder;
        const std::string script = Listen("r") + Send("morvcmd", Strings({"r", "hello"}));
        const PageRun run =
            ParsePageRun(folder.RunAsIs(UnderProcessLimit(c.limit, folder.ScriptArguments(script, {}))));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(folder.backend.requests(), "");
    }
}

TEST(WinkestrixProcessLimit, AJobWhoseThreadCannotStartIsAnsweredAsFailed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the limit counts this user's other processes too; only root can run the program alone";
    WinkestrixFolder folder;
    // Five: the four above and the library's renderer thread; no job and no backend gets one.
    const std::string script = Listen("r") + Listen("morvstitchthumbs") + Listen("morvstitch") +
                               Send("morvcmd", Strings({"r", "hello"})) + Wait("r") + Send("morvstitchthumbs") +
                               Wait("morvstitchthumbs") + Send("morvstitch", Strings({"/s/a.jpg", "/s/b.jpg"})) +
                               Wait("morvstitch");
    const PageRun run = ParsePageRun(folder.RunAsIs(UnderProcessLimit(5, folder.ScriptArguments(script, {}))));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstTexts(Replies(run, "r")),
              std::vector<std::string>{R"({"message":"no thread could be started for it","status":"error"})"});
    ASSERT_EQ(Replies(run, "morvstitchthumbs").size(), 1u);
    EXPECT_EQ(CompactJson(Replies(run, "morvstitchthumbs")[0]), R"(["","","",true,-1])");
    ASSERT_EQ(Replies(run, "morvstitch").size(), 1u);
    EXPECT_EQ(CompactJson(Replies(run, "morvstitch")[0]), R"([0,true,"","","exception",""])");
    EXPECT_EQ(run.Of("ui", "messagebox").size(), 3u);
    EXPECT_EQ(folder.backend.requests(), "");
}

}  // namespace
