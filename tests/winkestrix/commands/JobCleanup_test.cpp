/*
 * Tests the life of dispatcher jobs. Each job must be freed only by its own clean-up echo,
 * overlapping jobs must both reply, and a shutdown must end a job waiting on a folder choice. A
 * failed heap allocation must end the process, while a thread that cannot start must still send
 * the page that job's failure reply.
 */
#include "CommandsFixture.h"

#include "JobThreads.h"
#include "doubles/ExitCatcher.h"
#include "doubles/MessageBoxRecorder.h"
#include "doubles/StartFailures.h"

namespace {

TEST_F(CommandsTest, AForgedOrEarlyCleanUpNeitherWaitsForNorFreesARunningJob)
{
    // The extra arguments are ignored, and the job blocks in the chooser until it is answered.
    EXPECT_TRUE(Send("morvchoosedir", {"ignored", 1}));
    ASSERT_TRUE(m_chooser.WaitAsked(1));
    // A clean-up request sent while the job still runs must return within 10 seconds without
    // removing the job, so one job is still counted.
    CBackgroundCall forged([&] { Send("threadclean", {"morvchoosedir"}); });
    EXPECT_TRUE(forged.Finishes(std::chrono::seconds(10)));
    EXPECT_EQ(Delegate().JobCount(), 1u);

    m_chooser.AnswerAll(std::wstring(L"/home/u/Sc\u00e4ns"));
    // The job requests its own clean-up only after replying, and the settle step then frees it.
    ASSERT_TRUE(m_browser->WaitFor("reflect_threadclean"));
    ASSERT_TRUE(SettleJobs());
    const auto replies = m_browser->Sent("morvchoosedir");
    ASSERT_EQ(replies.size(), 1u);
    // The chosen wide path reaches the page as the narrow string given here.
    EXPECT_EQ(replies[0].args->GetString(0).ToString(), "/home/u/Sc\xC3\xA4ns");
}

TEST_F(CommandsTest, AReplacedJobOfTheSameNameIsStillFreedByItsOwnCleanUp)
{
    EXPECT_TRUE(Send("morvchoosedir"));
    EXPECT_TRUE(Send("morvchoosedir"));
    ASSERT_TRUE(m_chooser.WaitAsked(2));
    // Two jobs with the same name are both counted, and the second does not replace the first.
    EXPECT_EQ(Delegate().JobCount(), 2u);
    m_chooser.AnswerAll(std::nullopt);
    ASSERT_TRUE(SettleJobs());
    const auto replies = m_browser->Sent("morvchoosedir");
    ASSERT_EQ(replies.size(), 2u);
    for (const SentMessage& reply : replies)
        EXPECT_EQ(reply.args->GetString(0).ToString(), "");
    // Each job sent its own clean-up request, so there are two echoes and no job is left over.
    EXPECT_EQ(m_browser->Sent("reflect_threadclean").size(), 2u);
}

TEST_F(CommandsTest, TwoOverlappingBackendCommandsBothReplyAndAreBothFreed)
{
    Script({{R"({"status":"ok","n":"1"})"}, {R"({"status":"ok","n":"2"})"}});
    // The reply named "first" is held back, so the second command is sent while the first is still
    // unfinished.
    m_browser->Hold("first");
    EXPECT_TRUE(Send("morvcmd", {"first", "one"}));
    ASSERT_TRUE(m_browser->WaitFor("first"));
    EXPECT_TRUE(Send("morvcmd", {"second", "two"}));
    ASSERT_TRUE(m_browser->WaitFor("second"));
    m_browser->EndHold();
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(m_browser->Sent("first").size(), 1u);
    EXPECT_EQ(m_browser->Sent("second").size(), 1u);
}

TEST_F(CommandsTest, TheShutdownEndsAJobWaitingForAFolderChoice)
{
    EXPECT_TRUE(Send("morvchoosedir"));
    ASSERT_TRUE(m_chooser.WaitAsked(1));
    CBackgroundCall shutdown([&] {
        // The shutdown must release the blocked chooser. The fixture's cancelFolderChoice answers
        // it as cancelled, and JoinJobs then waits for the job to end.
        Delegate().StopJobs();
        Delegate().JoinJobs();
    });
    ASSERT_TRUE(shutdown.Finishes(std::chrono::seconds(20)));
    EXPECT_EQ(Delegate().JobCount(), 0u);
    // After the shutdown has begun, the message is still accepted but starts no job.
    EXPECT_TRUE(Send("morvchoosedir"));
    EXPECT_EQ(Delegate().JobCount(), 0u) << "no job starts once the shutdown began";
}

TEST_F(CommandsTest, AStartBlockThatCannotBeHadEndsTheProgram)
{
    Script({});
    win32::doubles::MessageBoxRecorder boxes;
    win32::doubles::ExitCatcher exits;
    // The heap failure makes the start block fail to allocate, and ExitCatcher turns the process
    // exit into an exception caught below.
    win32::doubles::HeapFailure heap;
    try {
        Send("checkversion");
        ADD_FAILURE() << "the program went on";
    } catch (const win32::doubles::ProcessExited& exited) {
        // The exit code must be 2, and no message box is shown first.
        EXPECT_EQ(exited.code, 2u);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// A limit on processes is no reason to end: the error is shown, the page gets the
// job's failure answer, and the next job whose thread starts runs as ever.
TEST_F(CommandsTest, AThreadThatCannotStartShowsItsErrorAndAnswersTheJobAsFailed)
{
    RegisterVersion(4, 1, 0, 0);
    const struct {
        const char* name;
        std::vector<PageArgument> args;
        std::function<void(const CefListValue& reply)> check;
    } cases[] = {
        {"morvcmd", {"answer", "echo"},
         [](const CefListValue& reply) {
             EXPECT_EQ(reply.GetString(0).ToString(),
                       R"({"message":"no thread could be started for it","status":"error"})");
         }},
        {"checkversion", {},
         [](const CefListValue& reply) {
             EXPECT_EQ(reply.GetString(0).ToString(), R"({ "status" : "error", "current" : "4.1" })");
         }},
        {"morvdownloadupdate", {},
         [](const CefListValue& reply) {
             EXPECT_EQ(reply.GetString(0).ToString(), R"({ "status" : "error", "message" : "ProcessPipe status=3" })");
         }},
        {"morvsaveaudio", {}, [](const CefListValue& reply) { EXPECT_EQ(reply.GetString(0).ToString(), "SaveFailure"); }},
        {"morvchoosedir", {}, [](const CefListValue& reply) { EXPECT_EQ(reply.GetString(0).ToString(), ""); }},
        {"morvstitch", {"/s/a.jpg", "/s/b.jpg"},
         [](const CefListValue& reply) {
             EXPECT_TRUE(reply.GetBool(1));
             EXPECT_EQ(reply.GetString(2).ToString(), "");
             EXPECT_EQ(reply.GetString(4).ToString(), "exception");
         }},
        {"morvstitchthumbs", {},
         [](const CefListValue& reply) {
             EXPECT_TRUE(reply.GetBool(3));
             EXPECT_EQ(reply.GetInt(4), -1);
         }},
        {"morvuploadfacebook", {"/s/a.jpg", "/s/b.jpg"},
         [](const CefListValue& reply) {
             EXPECT_EQ(reply.GetInt(0), 100);
             EXPECT_TRUE(reply.GetBool(2));
             ASSERT_EQ(reply.GetType(3), VTYPE_LIST);
             EXPECT_EQ(reply.GetList(3)->GetSize(), 2u);
         }},
    };
    win32::doubles::MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_browser = new RecordingBrowser;
        Script({});
        {
            // The thread failure lasts only for this one Send, so the settle step and the next
            // case run normally.
            win32::doubles::ThreadStartFailure thread(win32::ERROR_NOT_ENOUGH_MEMORY);
            EXPECT_TRUE(Send(c.name, c.args));
        }
        ASSERT_TRUE(SettleJobs());
        // morvcmd replies under its first argument; every other command replies under its own
        // name.
        const std::string replyName = std::string(c.name) == "morvcmd" ? "answer" : c.name;
        const auto replies = m_browser->Sent(replyName);
        ASSERT_EQ(replies.size(), 1u);
        c.check(*replies[0].args);
        EXPECT_EQ(Lines(), std::vector<std::string>()) << "nothing was done";
    }
    const auto shown = boxes.Shown();
    // One error box per case, each with no owner window, the "Error" caption and an OK button.
    ASSERT_EQ(shown.size(), std::size(cases));
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].caption, L"Error");
    EXPECT_EQ(shown[0].type, win32::MB_OK);
    EXPECT_EQ(shown[0].text,
              L"CreateThread failed with error 8: Not enough memory resources are available to process this command.\r\n");

    // The stitch that could not start left the way free for the next.
    m_browser = new RecordingBrowser;
    // A new script and browser, so the check sees only this job's line and reply.
    Script({{R"({"status":"ok","n":"1"})"}});
    EXPECT_TRUE(Send("morvcmd", {"answer", "echo"}));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(m_browser->Sent("answer").size(), 1u);
    EXPECT_EQ(Lines(), std::vector<std::string>({"echo"}));
}

}  // namespace
