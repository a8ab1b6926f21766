// A backend that misbehaves, as the headless MacMorvel's page sees it: every request
// gets its own answer.

#include <gtest/gtest.h>

#include <csignal>

#include "HeadlessRun.h"

namespace {

// Every word quoted, the command's own too: the fake knows none of them, and its
// refusal names the one it got.
std::string CommandLine(const std::string& word)
{
    // The script line calls commandLine with two arguments: an array holding the one word, then
    // the name of the callback, "cb", that gets the answer.
    return R"({"call":"commandLine","args":[[")" + word + R"("],"cb"]})" "\n";
}
std::string RefusalOf(const std::string& word)
{
    return R"({"message":"unknown command: \")" + word + R"(\"","status":"error"})";
}
// The count runs over the whole run, so a wait after the second command asks for 2, not 1.
std::string WaitFor(int count) { return R"({"waitFor":"cb","count":)" + std::to_string(count) + "}\n"; }

TEST(MacMorvelBackendFaults, ASecondReplyOrStrayLinesAnswerNoLaterRequest)
{
    // The same checks run under two fault modes of the fake, and SCOPED_TRACE names the one that
    // failed.
    for (const char* modes : {"reply-twice=at-once", "stray-lines"}) {
        SCOPED_TRACE(modes);
        MacMorvelBundle bundle;
        bundle.SetModes(modes);
        // Waiting for the first answer before the second command is sent puts the extra output
        // between the two requests. If that output were taken as an answer, answers[1] would be
        // the refusal of "one".
        const PageRun run = bundle.Play(CommandLine("one") + WaitFor(1) + CommandLine("two") + WaitFor(2));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Json::Value> answers = run.ArgsOf("cb");
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0][0].asString(), RefusalOf("one"));
        EXPECT_EQ(answers[1][0].asString(), RefusalOf("two"));
        // The extra output has to show up in console.log as dropped text rather than reach the
        // page.
        EXPECT_NE(bundle.ConsoleLog().find("the backend wrote what answers no request; it is dropped: "),
                  std::string::npos)
            << bundle.ConsoleLog();
    }
}

TEST(MacMorvelBackendFaults, ABackendThatDiesMidReplyIsNoticedThoughItsOutputStaysOpen)
{
    MacMorvelBundle bundle;
    // The backend exits partway through a reply while an orphan keeps its output open, so end of
    // file never comes on that pipe and the exit has to be noticed some other way.
    bundle.SetModes("exit-mid-reply orphan-holds-output");
    const PageRun run = bundle.Play(CommandLine("one") + WaitFor(1) + CommandLine("two") + WaitFor(2));
    // The fake records the pids of the orphans it leaves. Killing them after the run keeps them
    // from outliving the test.
    std::istringstream orphans(ReadWhole(bundle.Resources() + "/fake-orphan-pids.txt"));
    for (pid_t orphan = 0; orphans >> orphan;)
        kill(orphan, SIGKILL);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> answers = run.ArgsOf("cb");
    ASSERT_EQ(answers.size(), 2u);
    for (const Json::Value& answer : answers)
        EXPECT_EQ(answer[0].asString(), "{'status':'error', 'message':'command failed'}");
    // Both words reaching a backend shows that one was started again for "two" after the first
    // died.
    EXPECT_EQ(bundle.Requests(), "\"one\"\n\"two\"\n") << "started afresh for the second";
}

}  // namespace
