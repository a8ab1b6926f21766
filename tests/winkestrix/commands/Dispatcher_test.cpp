/*
 * Tests how the dispatcher turns page messages into backend lines, shell requests and replies. It
 * covers the quoting of morvcmd arguments, its rejection of unsafe ones, the type checks on each
 * command's arguments, the cached network check, and the paths handed to the shell.
 */
#include "CommandsFixture.h"

#include "doubles/ShellRecorder.h"

namespace {

using Step = ScriptedPipe::Step;

TEST_F(CommandsTest, BackendCommandQuotesEachFurtherStringAndRepliesWithTheRawText)
{
    // One scripted reply is enough, because the single command sends one line.
    Script({{R"({ "status" : "ok", "n" : 1 })"}});
    // "answer" names the reply and "cmd" starts the line. The strings "a b" and "c" are each
    // quoted, and the int 7 is left out, giving cmd "a b" "c".
    EXPECT_TRUE(Send("morvcmd", {"answer", "cmd", "a b", 7, "c"}));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(Lines(), std::vector<std::string>({R"(cmd "a b" "c")"}));
    const auto replies = m_browser->Sent("answer");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].args->GetSize(), 1u);
    EXPECT_EQ(replies[0].args->GetString(0).ToString(), R"({ "status" : "ok", "n" : 1 })");
}

TEST_F(CommandsTest, BackendCommandWithoutAStringReplyNameRunsItsLineAndRepliesNothing)
{
    // Both sends still run their line, but neither an int name nor an empty name gets a reply.
    Script({{R"({"status":"ok"})"}, {R"({"status":"ok"})"}});
    EXPECT_TRUE(Send("morvcmd", {5, "hello"}));
    EXPECT_TRUE(Send("morvcmd", {"", "hello"}));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(Lines(), std::vector<std::string>({"hello", "hello"}));
    EXPECT_TRUE(ReplyNames().empty());
}

TEST_F(CommandsTest, AnArgumentThatCouldEndItsQuotesSendsNothingAndAnEmptyReply)
{
    Script({});
    EXPECT_TRUE(Send("morvcmd", {"r", "cmd", "fine", "a\"b"}));
    // The explicit length keeps the embedded NUL in the string.
    EXPECT_TRUE(Send("morvcmd", {"r", "cmd", std::string("x\0y", 3)}));
    ASSERT_TRUE(SettleJobs());
    // A double quote or a NUL in any argument stops the whole line, even when the earlier
    // arguments were fine.
    EXPECT_TRUE(Lines().empty());
    const auto replies = m_browser->Sent("r");
    ASSERT_EQ(replies.size(), 2u);
    for (const SentMessage& reply : replies)
        EXPECT_EQ(reply.args->GetString(0).ToString(), "");
}

TEST_F(CommandsTest, ArgumentsThatDoNotMatchTheirCommandGetNothing)
{
    Script({});
    win32::doubles::ShellRecorder shell;
    // The expected result is whatever the dispatcher returns for the message. Most malformed
    // messages are still taken as handled, while the stitch cancel, the update install and an
    // unknown name return false.
    const struct {
        const char* name;
        std::vector<PageArgument> args;
        bool result;
    } cases[] = {
        {"morvcmd", {"r"}, true},
        {"morvcmd", {"r", 5}, true},
        {"openmanual", {1}, true},
        {"morvlaunch", {}, true},
        {"morvlaunch", {3, "/x"}, true},
        {"netcheck", {true}, true},
        {"currentversion", {"x"}, true},
        {"morvstitch", {5, "/a.jpg", "/b.jpg"}, true},
        {"morvstitchcancel", {1}, false},
        {"morvuploadfacebook", {}, true},
        {"morvuploadfacebook", {2.5}, true},
        {"threadclean", {}, true},
        {"threadclean", {"morvcmd", "x"}, true},
        {"threadclean", {1}, true},
        {"morvinstallupdate", {}, false},
        {"morvinstallupdate", {"/a", "/b"}, false},
        {"morvplaybackaudio", {1}, true},
        {"no-such-command", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Send(c.name, c.args), c.result) << c.name;
    // None of the malformed messages may start a job, reply, send a line or open anything.
    EXPECT_EQ(Delegate().JobCount(), 0u);
    EXPECT_TRUE(m_browser->Sent().empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(shell.Requests().empty());
}

TEST_F(CommandsTest, TheNetworkCheckAsksOnceAndRepeatsItsFirstAnswer)
{
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first);
        // A new delegate and browser for each round, so the first answer cached in one round
        // cannot carry into the next.
        m_delegate = nullptr;
        m_browser = new RecordingBrowser;
        Script({{first ? R"({"status":"ok"})" : R"({"status":"error"})"}, {R"({"status":"ok"})"}});
        EXPECT_TRUE(Send("netcheck"));
        EXPECT_TRUE(Send("netcheck"));
        // Two sends but only one check_network line: the second send is answered from the first
        // result, and the second scripted step is never used.
        EXPECT_EQ(Lines(), std::vector<std::string>({"check_network"}));
        const auto replies = m_browser->Sent("netcheck");
        ASSERT_EQ(replies.size(), 2u);
        for (const SentMessage& reply : replies) {
            EXPECT_EQ(reply.args->GetType(0), VTYPE_BOOL);
            EXPECT_EQ(reply.args->GetBool(0), first);
        }
    }
}

TEST_F(CommandsTest, TheManualIsTheProgramFoldersAndALaunchedPathGoesWhole)
{
    win32::doubles::ShellRecorder shell;
    // A path of 306 characters, used to check that a long path reaches the shell unshortened.
    const std::string longPath = "/" + std::string(150, 'a') + "/" + std::string(150, 'b') + ".pdf";
    EXPECT_TRUE(Send("openmanual"));
    EXPECT_TRUE(Send("morvlaunch", {longPath, 4}));
    const auto requests = shell.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The manual lies under the folder of programFile: with "program/winkestrix" it is
    // program/resource/docs/QuickStartGuide.pdf.
    EXPECT_EQ(requests[0].file, Utf8ToWide(m_folder.Path("program/resource/docs/QuickStartGuide.pdf")));
    EXPECT_EQ(requests[1].file, Utf8ToWide(longPath));
    for (const auto& request : requests) {
        EXPECT_EQ(request.verb, L"");
        EXPECT_EQ(request.parameters, L"");
        EXPECT_EQ(request.show, SW_HIDE);
    }
    EXPECT_TRUE(m_browser->Sent().empty());
}

}  // namespace
