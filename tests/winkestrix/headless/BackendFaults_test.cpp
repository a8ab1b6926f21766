// A backend that misbehaves, as the headless Windows program's page sees it: every
// request gets its own answer, a failure when there is none to give.

#include "PageCommandsRun.h"
#include "ProcessCheck.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The backend's reply to "echo WORDS", as the page gets it.
std::string EchoReply(const std::string& words) { return R"({"echo":")" + words + R"(","status":"ok"})"; }

// For each misbehaviour, two echo requests and then a thumbnail list must each get only their own
// reply. The backend's extra output is logged as dropped and is never handed to a later request.
TEST(WinkestrixBackendFaults, ASecondReplyOrStrayLinesAnswerNoLaterRequest)
{
    for (const char* modes : {"reply-twice=at-once", "stray-lines"}) {
        SCOPED_TRACE(modes);
        WinkestrixFolder folder;
        // set_modes selects how the backend misbehaves. Each mode gets a fresh folder, so no state
        // carries over between modes.
        folder.backend.set_modes(modes);
        const PageRun run = folder.Play(
            Listen("first") + Listen("second") + Listen("morvstitchthumbs") +
            Send("morvcmd", Strings({"first", "echo", "one"})) + Wait("first") +
            Send("morvcmd", Strings({"second", "echo", "two"})) + Wait("second") + Send("morvstitchthumbs") +
            Wait("morvstitchthumbs", 1, R"({"1":{"3":true}})"));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The echoed words carry the escaped quotes that the request put around them.
        EXPECT_EQ(FirstTexts(Replies(run, "first")), std::vector<std::string>{EchoReply("\\\"one\\\"")});
        EXPECT_EQ(FirstTexts(Replies(run, "second")), std::vector<std::string>{EchoReply("\\\"two\\\"")});
        // The list, then each thumbnail's own request: none takes another's reply.
        const std::vector<Json::Value> thumbnails = Replies(run, "morvstitchthumbs");
        // There are two replies: the list, then the one thumbnail request, whose second element is
        // the thumbnail's path.
        ASSERT_EQ(thumbnails.size(), 2u);
        EXPECT_EQ(thumbnails[1][1].asString(), folder.backend.resource_folder() + "/pictures/scan2_thumb.jpg");
        EXPECT_NE(folder.DebugLog().find("winkestrix: the backend wrote what answers no request; it is dropped: "),
                  std::string::npos)
            << folder.DebugLog();
    }
}

// The backend exits partway through its first reply while a child keeps its output open, so end of
// output never arrives. Both requests must still fail with a read error.
TEST(WinkestrixBackendFaults, ABackendThatDiesMidReplyIsNoticedThoughItsOutputStaysOpen)
{
    WinkestrixFolder folder;
    folder.backend.set_modes("exit-mid-reply orphan-holds-output");
    const PageRun run = folder.Play(Listen("r") + Send("morvcmd", Strings({"r", "echo", "one"})) + Wait("r") +
                                    Send("morvcmd", Strings({"r", "echo", "two"})) + Wait("r", 2));
    // The orphan processes outlive the run, so they are killed here.
    for (const pid_t orphan : folder.backend.orphan_pids())
        kill(orphan, SIGKILL);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string failed = R"({"message":"failed to read command results","status":"error"})";
    EXPECT_EQ(FirstTexts(Replies(run, "r")), (std::vector<std::string>{failed, failed}));
    // Started afresh for the second request, which reached it.
    EXPECT_EQ(folder.backend.orphan_pids().size(), 2u);
    EXPECT_EQ(folder.backend.requests(), "echo \"one\"\necho \"two\"\n");
}

// A missing interpreter makes the write fail, and the error names both the path and the system's
// error text.
TEST(WinkestrixBackendFaults, ABackendThatCannotStartIsNamedInTheAnswer)
{
    WinkestrixFolder folder;
    const std::string missing = folder.backend.path("no-such-python");
    const PageRun run = folder.Play(Listen("r") + Send("morvcmd", Strings({"r", "echo", "one"})) + Wait("r"),
                                    {"--backend-interpreter=" + missing});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Json::Value answer;
    ASSERT_EQ(Replies(run, "r").size(), 1u);
    ASSERT_TRUE(Json::Reader().parse(FirstTexts(Replies(run, "r"))[0], answer));
    EXPECT_EQ(answer["status"].asString(), "error");
    EXPECT_EQ(answer["message"].asString(), "failed to write command: " + missing + ": No such file or directory");
}

}  // namespace
