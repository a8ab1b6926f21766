// The page's commands of the headless Windows program end to end: the program itself,
// the fake backend, the page-driver script, small generated scans and a local HTTP
// server.

#include "LoginScript.h"

#include "DownloadedInstaller.h"
#include "RecordingHttpServer.h"
#include "ScanSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The fixed seed makes every run produce the same pictures. "pieces" overlapping scans and
// "unrelated" scans are written into the folder, and their paths are returned.
std::vector<std::string> Scans(const std::string& folder, int pieces, int unrelated)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.unrelated = unrelated;
    options.seed = 5;
    return scangen::MakeScanSet(folder, options).AllPaths();
}

// A program that writes its arguments, each in brackets, then "end", to the record.
void WriteInstaller(const std::string& path, const std::string& record)
{
    // The loop's output goes to the record with ">", so each run replaces the earlier record, and
    // "end" is appended last. For example, one argument /D=/x gives "[/D=/x]end\n". A record
    // without "end" means the script has not finished yet.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << record
                        << "'\necho end >> '" << record << "'\n";
    chmod(path.c_str(), 0755);
}

// Only the backend's latest_version reply varies between cases. The currentversion reply comes
// from the program alone, and checkversion adds "version" only in the first case. With "4.1" it
// looks like the current reply, and with a refusal it carries status error but still names the
// current version.
TEST(WinkestrixCommands, VersionTextsComeFromTheProgramAndTheBackend)
{
    const struct {
        const char* latestReply;  // null: the backend refuses the question
        bool named;
    } cases[] = {
        {R"({"status":"ok","version":"4.1.0.1"})", true},
        {R"({"status":"ok","version":"4.1"})", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        WinkestrixFolder folder;
        // A null case is turned into a backend error reply, so every case has some reply to give.
        folder.backend.set_reply("latest_version", c.latestReply ? c.latestReply : R"({"status":"error"})");
        const PageRun run = folder.Play(Listen("currentversion") + Listen("checkversion") + Send("currentversion") +
                                        Send("checkversion") + Wait("currentversion") + Wait("checkversion"));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The expected texts have spaces around the colons, the way the program writes its
        // replies, so they are compared as exact strings.
        EXPECT_EQ(FirstTexts(Replies(run, "currentversion")),
                  std::vector<std::string>{R"({ "status" : "ok", "current" : "4.1" })"});
        const std::string expected = c.named             ? R"({ "status" : "ok", "current" : "4.1", "version" : "4.1.0.1" })"
                                     : c.latestReply ? R"({ "status" : "ok", "current" : "4.1" })"
                                                     : R"({ "status" : "error", "current" : "4.1" })";
        EXPECT_EQ(FirstTexts(Replies(run, "checkversion")), std::vector<std::string>{expected})
            << (c.latestReply ? c.latestReply : "refused");
        EXPECT_NE(folder.backend.requests().find("latest_version\n"), std::string::npos);
    }
}

// The backend exits at once, so the download reply carries the pipe's status number, not anything
// the backend said.
TEST(WinkestrixCommands, ADownloadWithTheBackendGoneRepliesTheChannelsStatus)
{
    WinkestrixFolder folder;
    folder.backend.set_modes("exit-at-start");
    const PageRun run = folder.Play(Listen("morvdownloadupdate") + Send("morvdownloadupdate") +
                                    Wait("morvdownloadupdate"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstTexts(Replies(run, "morvdownloadupdate")),
              std::vector<std::string>{R"({ "status" : "error", "message" : "ProcessPipe status=3" })"});
}

// The installer a download reply names, started with the folder above the program's.
class InstallUpdate : public ::testing::Test {
protected:
    // Both installers write to the same record. Whichever of them runs, the record appears, so Ran
    // needs only one file check.
    InstallUpdate()
    {
        WriteInstaller(m_setup, m_record);
        WriteInstaller(m_other, m_record);
    }
    // An empty digest leaves the sha256 key out of the reply, which is the case of a reply without
    // a digest.
    static std::string Reply(const std::string& path, const std::string& digest)
    {
        return R"({"status":"ok","path":")" + path + "\"" + (digest.empty() ? "" : R"(,"sha256":")" + digest + "\"") +
               "}";
    }
    // Downloads, asks for the installer, then asks for the version: answered only when
    // the program goes on.
    PageRun Install(const std::string& path, std::vector<std::string> switches = {})
    {
        // The currentversion line after the install is the probe. It is answered only if the
        // program stays open after the install request, and the sleep line gives that answer time
        // to arrive before the script ends.
        return m_folder.Play(Listen("morvdownloadupdate") + Listen("currentversion") + Send("morvdownloadupdate") +
                                 Wait("morvdownloadupdate") + Send("morvinstallupdate", Strings({path})) +
                                 Send("currentversion") + R"({"sleep":300})" "\n",
                             std::move(switches));
    }
    bool Ran() const { return fs::exists(m_record); }
    bool WaitUntilRan() const
    {
        // Waits up to 20 seconds for "end", not merely for the record to exist, because the record
        // appears before the installer script has finished.
        return WaitUntil([&] { return ReadWhole(m_record).find("end") != std::string::npos; }, std::chrono::seconds(20));
    }

    // m_folder is declared first because members are initialized in declaration order. The path
    // members below call m_folder.backend, which must already be built.
    WinkestrixFolder m_folder;
    std::string m_setup = m_folder.backend.path("setup.exe");
    std::string m_other = m_folder.backend.path("other.exe");
    std::string m_record = m_folder.backend.path("installer-record.txt");
};

TEST_F(InstallUpdate, TheNamedAndMatchingDownloadRunsAndTheWindowCloses)
{
    // The reply names m_setup with its real digest, which is the one combination that the other
    // tests show being refused when any part differs.
    m_folder.backend.set_reply("download_update", Reply(m_setup, winkestrix::FileSha256(m_setup)));
    // In both message-loop modes: the window belongs to another thread in the second.
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{}, std::vector<std::string>{"--multi-threaded-message-loop"}}) {
        // The record is removed on each pass so that WaitUntilRan sees this pass's installer and
        // not the previous one.
        fs::remove(m_record);
        const PageRun run = Install(m_setup, switches);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(WaitUntilRan());
        // The installer gets exactly one argument: /D= followed by the parent of the program
        // folder.
        EXPECT_EQ(ReadWhole(m_record),
                  "[/D=" + fs::path(m_folder.backend.program_folder()).parent_path().string() + "]end\n");
        EXPECT_EQ(run.Of("ui", "shell").size(), 1u);
        // No version answer means that the window closed before the currentversion line could be
        // served.
        EXPECT_TRUE(run.ArgsOf("currentversion").empty()) << "the window was closed first";
    }
}

// Every case is refused. Case 1 asks for a different path than the reply named. Case 2 changes the
// named file after its digest. Case 3 has no digest and a different path. Cases 4 and 5 have a
// reply without a path, and the requested file is one the test never wrote.
TEST_F(InstallUpdate, AnyOtherInstallerDoesNotRunAndTheProgramGoesOn)
{
    const struct {
        std::string reply;
        std::string path;
        bool change;  // the file changes after its download
    } cases[] = {
        {Reply(m_setup, winkestrix::FileSha256(m_setup)), m_other, false},
        {Reply(m_setup, winkestrix::FileSha256(m_setup)), m_setup, true},
        {Reply(m_setup, ""), m_other, false},
        {R"({"status":"ok","downloaded":"true"})", m_folder.backend.path("missing.exe"), false},
        {R"({"status":"ok","downloaded":"true"})", m_folder.backend.path("home"), false},
    };
    for (const auto& c : cases) {
        m_folder.backend.set_reply("download_update", c.reply);
        // The digests in cases were computed before this append, so in case 2 the file no longer
        // matches. The change stays for the later cases, which do not ask for m_setup.
        if (c.change)
            std::ofstream(m_setup, std::ios::app) << "# changed\n";
        const PageRun run = Install(c.path);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.Of("ui", "shell").empty()) << c.reply << " " << c.path;
        EXPECT_EQ(run.ArgsOf("currentversion").size(), 1u) << c.reply << " " << c.path;
        // The program reports on stderr that the installer is not started, and it keeps running:
        // currentversion is answered once.
        EXPECT_NE(run.err.find("is not started"), std::string::npos) << run.err;
        EXPECT_FALSE(Ran());
    }
}

// This is the counterpart of case 4 above: with no path in the reply, an installer file that does
// exist runs, and the window closes, so there is no version answer.
TEST_F(InstallUpdate, AReplyWithoutAPathLetsAnExistingFileRun)
{
    m_folder.backend.set_reply("download_update", R"({"status":"ok","downloaded":"true"})");
    const PageRun run = Install(m_other);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(WaitUntilRan());
    EXPECT_TRUE(run.ArgsOf("currentversion").empty());
}

TEST_F(InstallUpdate, AnInstallerThatCannotStartLeavesTheProgramRunning)
{
    // The script's interpreter does not exist, so starting it fails. The digest is taken after the
    // rewrite, so the check on the file still passes and only the start fails.
    std::ofstream(m_setup) << "#!/nonexistent/interpreter\n";
    m_folder.backend.set_reply("download_update", Reply(m_setup, winkestrix::FileSha256(m_setup)));
    const PageRun run = Install(m_setup);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.ArgsOf("currentversion").size(), 1u);
    EXPECT_NE(run.err.find("could not be started"), std::string::npos) << run.err;
}

// quoted is ["answer","echo","a b",7,"c"]. The backend gets echo "a b" "c": each text argument is
// quoted and the number 7 is left out. unnamed has the number 5 as its reply name, so "hello"
// still reaches the backend but no callback answers. A single argument sends nothing, and an
// argument holding a quote or a newline is answered with an empty text and is not sent.
TEST(WinkestrixCommands, BackendLinesQuoteTheirArgumentsAndRefuseUnsafeOnes)
{
    WinkestrixFolder folder;
    Json::Value quoted = Strings({"answer", "echo", "a b"});
    quoted.append(7);
    quoted.append("c");
    Json::Value unnamed(Json::arrayValue);
    unnamed.append(5);
    unnamed.append("hello");
    const PageRun run =
        folder.Play(Listen("answer") + Listen("refused") + Send("morvcmd", quoted) + Wait("answer") +
                    Send("morvcmd", unnamed) + Send("morvcmd", Strings({"answer"})) +
                    Send("morvcmd", Strings({"refused", "echo", "say \"hi\""})) + Wait("refused") +
                    Send("morvcmd", Strings({"refused", "echo", "two\nlines"})) + Wait("refused", 2) +
                    R"({"sleep":300})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> answers = Replies(run, "answer");
    // The number reply name and the lone argument both give no answer, so answer is heard only
    // once.
    ASSERT_EQ(answers.size(), 1u) << "one argument and a number as reply name give no answer";
    Json::Value reply;
    ASSERT_TRUE(Json::Reader().parse(answers[0][0].asString(), reply)) << answers[0][0];
    EXPECT_EQ(reply["echo"].asString(), "\"a b\" \"c\"");
    EXPECT_EQ(FirstTexts(Replies(run, "refused")), (std::vector<std::string>{"", ""}));
    // The whole request record, in order, ending with the exit sent when the program closes.
    // Neither refused line appears in it.
    EXPECT_EQ(folder.backend.requests(), "echo \"a b\" \"c\"\nhello\nexit\n");
}

// The backend is asked check_network only once. The second netcheck is answered from the first
// result.
TEST(WinkestrixCommands, ASecondNetworkCheckRepeatsTheFirstAnswer)
{
    WinkestrixFolder folder;
    const PageRun run = folder.Play(Listen("netcheck") + Send("netcheck") + Wait("netcheck") + Send("netcheck") +
                                    Wait("netcheck", 2));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "netcheck");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0][0].asBool());
    EXPECT_TRUE(replies[1][0].asBool());
    EXPECT_EQ(folder.backend.requests(), "check_network\nexit\n");
}

TEST(WinkestrixCommands, TheGuideComesFromTheProgramFolderAndALongPathIsOpenedWhole)
{
    WinkestrixFolder folder;
    // Each "folder/" adds 7 characters to the leading "/". The loop stops at 1 + 7 × 43 = 302, and
    // the file name brings the path to 313 characters.
    std::string longPath = "/";
    while (longPath.size() < 300)
        longPath += "folder/";
    longPath += "picture.jpg";
    // The third line, morvlaunch with no argument, opens nothing, which is why exactly two shell
    // lines are expected.
    const PageRun run = folder.Play(Send("openmanual") + Send("morvlaunch", Strings({longPath})) +
                                    Send("morvlaunch") + Wait("ui:shell", 2));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto shell = run.Of("ui", "shell");
    ASSERT_EQ(shell.size(), 2u);
    EXPECT_EQ(shell[0]["file"].asString(), folder.backend.program_folder() + "/resource/docs/QuickStartGuide.pdf");
    EXPECT_EQ(shell[1]["file"].asString(), longPath);
    EXPECT_EQ(shell[1]["show"].asInt(), 0);
}

TEST(WinkestrixCommands, OverlappingScansGiveThePictureAndItsThumbnail)
{
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 2, 0);
    const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) +
                                    Wait("morvstitch", 1, R"({"1":{"1":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    ASSERT_GE(replies.size(), 2u);
    // Stitch replies are laid out as [progress, done, picture, thumbnail, error, …]. The first
    // reply is a progress one, with done false.
    EXPECT_FALSE(replies.front()[1].asBool());
    const Json::Value& last = replies.back();
    EXPECT_TRUE(last[1].asBool());
    const std::string picture = last[2].asString();
    EXPECT_TRUE(fs::exists(picture)) << picture;
    // The thumbnail is the picture's name without its extension plus "_thumb.jpg". For example,
    // /s/out.jpg gives /s/out_thumb.jpg.
    EXPECT_EQ(last[3].asString(), picture.substr(0, picture.rfind('.')) + "_thumb.jpg");
    EXPECT_EQ(last[4].asString(), "");
    EXPECT_EQ(last[5].asString(), "");
    // The picture path is sent to the backend in quotes with overwrite_thumbnail.
    EXPECT_NE(folder.backend.requests().find("overwrite_thumbnail \"" + picture + "\"\n"), std::string::npos);
}

TEST(WinkestrixCommands, UnrelatedScansGiveNoPicture)
{
    WinkestrixFolder folder;
    // One piece plus one unrelated scan gives nothing to join, so the final reply has "no_overlap"
    // and no thumbnail is asked for.
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 1, 1);
    const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) +
                                    Wait("morvstitch", 1, R"({"1":{"1":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    ASSERT_FALSE(replies.empty());
    const Json::Value& last = replies.back();
    EXPECT_TRUE(last[1].asBool());
    EXPECT_EQ(last[2].asString(), "");
    EXPECT_EQ(last[3].asString(), "");
    EXPECT_EQ(last[4].asString(), "no_overlap");
    EXPECT_EQ(folder.backend.requests().find("thumbnail"), std::string::npos);
}

TEST(WinkestrixCommands, ACancelEndsTheStitchAndASecondStitchMeanwhileIsAnsweredAsRefused)
{
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 4, 0);
    // The second stitch is sent while the first is running, since its first reply has already been
    // seen. The cancel then ends the first stitch. The wait is for two done replies: the refusal
    // and the canceled end.
    const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) + Wait("morvstitch") +
                                    Send("morvstitch", Strings(scans)) + Send("morvstitchcancel") +
                                    Wait("morvstitch", 2, R"({"1":{"1":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    std::vector<Json::Value> refused;
    int finals = 0;
    for (const Json::Value& reply : replies) {
        // A reply with error "stitch_running" is the refusal. Every other done reply is counted as
        // a final reply of the one real run.
        if (reply[4].asString() == "stitch_running")
            refused.push_back(reply);
        else
            finals += reply[1].asBool();
    }
    EXPECT_EQ(finals, 1) << "one run only";
    ASSERT_EQ(refused.size(), 1u);
    // The refusal is done at once with progress 0 and no picture.
    EXPECT_EQ(CompactJson(refused[0]), R"([0,true,"","","stitch_running",""])");
    EXPECT_EQ(replies.back()[4].asString(), "canceled");
    EXPECT_EQ(replies.back()[2].asString(), "");
}

bool IsFinalStitchReply(const Json::Value& line)
{
    // line["args"][1] is the reply array, so [1][1] is its done flag.
    return line["page"] == "morvstitch" && line["args"][1][1].asBool();
}

// The index of the first line of the main window's closing; -1 for none.
int MainWindowClosing(const PageRun& run)
{
    // Returns the index in the run's output lines, so it can be compared with FinalStitchReply.
    for (std::size_t i = 0; i < run.lines.size(); ++i)
        if (run.lines[i]["ui"] == "window" && run.lines[i]["event"] == "closed")
            return static_cast<int>(i);
    return -1;
}

int FinalStitchReply(const PageRun& run)
{
    for (std::size_t i = 0; i < run.lines.size(); ++i)
        if (IsFinalStitchReply(run.lines[i]))
            return static_cast<int>(i);
    return -1;
}

// A stitch the script starts last runs to its end: every run the same.
TEST(WinkestrixCommands, AStitchStartedByTheLastLineFinishesBeforeTheProgramEnds)
{
    // The script ends right after the send, with no wait, so the run races the program's close. It
    // is repeated three times so that a final reply coming after the window closed would show up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        WinkestrixFolder folder;
        const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 2, 0);
        const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.Texts("error").empty());
        const std::vector<Json::Value> replies = Replies(run, "morvstitch");
        ASSERT_FALSE(replies.empty());
        EXPECT_TRUE(replies.back()[1].asBool());
        EXPECT_EQ(replies.back()[4].asString(), "");
        EXPECT_TRUE(fs::exists(replies.back()[2].asString()));
        EXPECT_GE(FinalStitchReply(run), 0);
        // The final reply must come before the main window's closed line, not after it.
        EXPECT_LT(FinalStitchReply(run), MainWindowClosing(run));
    }
}

// Closing the window cancels the stitch; the page still hears "canceled".
TEST(WinkestrixCommands, ClosingTheWindowDuringAStitchCancelsItAndThePageHearsIt)
{
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 4, 0);
    // The close comes after the first progress reply, so the stitch is under way when the window
    // goes.
    const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) + Wait("morvstitch") +
                                    R"({"event":"closeWindow"})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    ASSERT_FALSE(replies.empty());
    EXPECT_TRUE(replies.back()[1].asBool());
    EXPECT_EQ(replies.back()[4].asString(), "canceled");
    EXPECT_EQ(replies.back()[2].asString(), "");
}

// The end of the script waits only so long: then it says what still runs, and the
// window closes, which cancels it.
TEST(WinkestrixCommands, TheEndOfTheScriptNamesWhatStillRunsAfterItsWait)
{
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 4, 0);
    const PageRun run =
        folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) + Wait("morvstitch"), {"--script-end-wait=0"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.Texts("error"), std::vector<std::string>{"the script has ended, and after 0 ms these still run: "
                                                           "morvstitch; the window closes"});
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back()[4].asString(), "canceled");
}

TEST(WinkestrixCommands, AForgedCleanUpDuringAStitchFreesNothingAndBlocksNothing)
{
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 4, 0);
    // threadclean names the running stitch. It must neither end the stitch nor hold up the
    // currentversion command that follows.
    const PageRun run = folder.Play(Listen("morvstitch") + Listen("currentversion") +
                                    Send("morvstitch", Strings(scans)) + Wait("morvstitch") +
                                    Send("threadclean", Strings({"morvstitch"})) + Send("currentversion") +
                                    Wait("currentversion") + Wait("morvstitch", 1, R"({"1":{"1":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The version answer came while the stitch still ran: before its final reply.
    std::size_t version = 0, final = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const Json::Value& line = run.lines[i];
        if (line["page"] == "currentversion")
            version = i;
        if (line["page"] == "morvstitch" && line["args"][1][1].asBool())
            final = i;
    }
    EXPECT_LT(version, final);
    // The stitch went on to produce its picture despite the clean-up line.
    EXPECT_TRUE(fs::exists(Replies(run, "morvstitch").back()[2].asString()));
}

TEST(WinkestrixCommands, ThumbnailsComeOnePerListedScan)
{
    WinkestrixFolder folder;
    const PageRun run = folder.Play(Listen("morvstitchthumbs") + Send("morvstitchthumbs") +
                                    Wait("morvstitchthumbs", 1, R"({"1":{"3":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitchthumbs");
    const std::string pictures = folder.backend.resource_folder() + "/pictures/";
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0][0].asString(), pictures + "scan1.jpg");
    EXPECT_EQ(replies[0][1].asString(), pictures + "scan1_thumb.jpg");
    EXPECT_EQ(replies[0][2].asString(), "160x120");
    EXPECT_FALSE(replies[0][3].asBool());
    EXPECT_EQ(replies[1][0].asString(), pictures + "scan2.jpg");
    EXPECT_TRUE(replies[1][3].asBool());
    // Each reply carries the number of listed scans, 2.
    for (const Json::Value& reply : replies)
        EXPECT_EQ(reply[4].asInt(), 2);
}

TEST(WinkestrixCommands, TheWindowWaitsForASilentBackendOnlyUntilItsLimit)
{
    WinkestrixFolder folder;
    // The silent backend never answers. --backend-ui-timeout=2 bounds the wait on the backend:
    // netcheck then answers false, and the page's later lines (version and title) are still
    // served.
    folder.backend.set_modes("silent");
    const auto start = std::chrono::steady_clock::now();
    const PageRun run = folder.Play(Listen("netcheck") + Listen("currentversion") + Send("netcheck") +
                                        Send("currentversion") + R"({"event":"title","title":"still here"})" "\n" +
                                        Wait("currentversion"),
                                    {"--backend-ui-timeout=2"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Replies(run, "netcheck").size(), 1u);
    EXPECT_FALSE(Replies(run, "netcheck")[0][0].asBool()) << "a failed exchange";
    EXPECT_EQ(Replies(run, "currentversion").size(), 1u);
    ASSERT_FALSE(run.Of("ui", "title").empty());
    EXPECT_EQ(run.Of("ui", "title").back()["title"], "still here");
    // The limit of 2 s plus 8 s of slack. A run that waited much longer on the backend would fail
    // here.
    EXPECT_LT(took, std::chrono::seconds(2 + 8));
}

TEST(WinkestrixCommands, TheFakeBackendAsTheReadmeStartsItAnswersTheWindowsForm)
{
    WinkestrixFolder folder;
    // Without the fake-modes file the fake backend runs with no modes set.
    std::filesystem::remove(folder.backend.resource_folder() + "/fake-modes");
    const PageRun run = folder.Play(Listen("netcheck") + Send("netcheck") + Wait("netcheck"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Replies(run, "netcheck").size(), 1u);
    EXPECT_TRUE(Replies(run, "netcheck")[0][0].asBool());
}

TEST(WinkestrixCommands, EveryCommandThatAsksTheBackendAnswersWhenItDiesOrTalksNonsense)
{
    // A raw reply goes to the page as it came, whatever it holds; no reply at all is a
    // failure of its own, which no reply of the backend's can be taken for.
    const struct {
        const char* mode;
        std::string raw;       // the backend command's reply
        std::string download;  // the download's reply
    } cases[] = {{"exit-before-reply", R"({"message":"failed to read command results","status":"error"})",
                  R"({ "status" : "error", "message" : "ProcessPipe status=3" })"},
                 {"not-json", "this is not JSON {", "this is not JSON {"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        WinkestrixFolder folder;
        folder.backend.set_modes(c.mode);
        const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 2, 0);
        std::string script;
        for (const char* name : {"r", "checkversion", "morvdownloadupdate", "morvsaveaudio", "morvstitchthumbs",
                                 "netcheck", "morvstitch"})
            script += Listen(name);
        // Every command that asks the backend is sent in turn, each awaited before the next, so
        // one failure cannot hide another command's reply.
        script += Send("morvcmd", Strings({"r", "echo", "x"})) + Wait("r") + Send("checkversion") +
                  Wait("checkversion") + Send("morvdownloadupdate") + Wait("morvdownloadupdate") +
                  Send("morvsaveaudio") + Wait("morvsaveaudio") + Send("morvstitchthumbs") + Wait("morvstitchthumbs") +
                  Send("netcheck") + Wait("netcheck") + Send("morvstitch", Strings(scans)) +
                  Wait("morvstitch", 1, R"({"1":{"1":true}})");
        const PageRun run = folder.Play(script);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Texts("error"), std::vector<std::string>());
        EXPECT_EQ(FirstTexts(Replies(run, "r")), std::vector<std::string>{c.raw});
        EXPECT_EQ(FirstTexts(Replies(run, "checkversion")),
                  std::vector<std::string>{R"({ "status" : "error", "current" : "4.1" })"});
        EXPECT_EQ(FirstTexts(Replies(run, "morvdownloadupdate")), std::vector<std::string>{c.download});
        // Audio saving fails with SaveFailure, and the thumbnail list ends with one done reply
        // with count -1 and no names.
        EXPECT_EQ(FirstTexts(Replies(run, "morvsaveaudio")), std::vector<std::string>{"SaveFailure"});
        const std::vector<Json::Value> thumbnails = Replies(run, "morvstitchthumbs");
        ASSERT_EQ(thumbnails.size(), 1u);
        EXPECT_EQ(CompactJson(thumbnails[0]), R"(["","","",true,-1])");
        ASSERT_EQ(Replies(run, "netcheck").size(), 1u);
        EXPECT_FALSE(Replies(run, "netcheck")[0][0].asBool());
        // The picture is made; only its thumbnail is missing.
        const std::vector<Json::Value> stitch = Replies(run, "morvstitch");
        ASSERT_FALSE(stitch.empty());
        const Json::Value& last = stitch.back();
        EXPECT_TRUE(last[1].asBool());
        EXPECT_TRUE(fs::exists(last[2].asString())) << CompactJson(last);
        EXPECT_EQ(last[3].asString(), "");
        EXPECT_EQ(last[4].asString(), "");
    }
}

TEST(WinkestrixCommands, ABackendKilledMidSessionIsStartedAgainForTheNextCommand)
{
    WinkestrixFolder folder;
    // die-on=die makes the backend exit on the command "die". The next command must start a new
    // backend.
    folder.backend.set_modes("die-on=die");
    const PageRun run = folder.Play(Listen("r") + Send("morvcmd", Strings({"r", "die"})) + Wait("r") +
                                    Listen("morvstitchthumbs") + Send("morvstitchthumbs") +
                                    Wait("morvstitchthumbs", 1, R"({"1":{"3":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitchthumbs");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1][1].asString(), folder.backend.resource_folder() + "/pictures/scan2_thumb.jpg");
    // A start at position 0 is a prefix check: the request record begins with die, and then
    // stitch_list goes to the restarted backend.
    EXPECT_EQ(folder.backend.requests().rfind("die\nstitch_list\n", 0), 0u) << folder.backend.requests();
}

TEST(WinkestrixCommands, UploadPostsEachFileAndEndsWithTheLastOne)
{
    // Every request gets status 200 and a body with an id.
    CRecordingHttpServer server(R"({"default":{"status":200,"body":"{\"id\":\"1\"}"}})");
    WinkestrixFolder folder;
    const std::string first = folder.backend.path("first.jpg");
    const std::string second = folder.backend.path("second.jpg");
    std::ofstream(first, std::ios::binary) << std::string(100, 'a');
    std::ofstream(second, std::ios::binary) << std::string(40000, 'b');
    // The wait matches the upload reply whose done flag, at position 2, is true.
    const PageRun run = folder.Play(Listen("morvuploadfacebook") + Send("morvuploadfacebook", Strings({first, second})) +
                                        Wait("morvuploadfacebook", 1, R"({"1":{"2":true}})"),
                                    {"--upload-address=" + server.BaseAddress() + "/me/photos"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvuploadfacebook");
    ASSERT_GE(replies.size(), 3u);
    // Upload replies are [percent, file, done, …]. The first is 0 for the first file, and the last
    // is 100 for the second.
    EXPECT_EQ(replies.front()[0].asInt(), 0);
    EXPECT_EQ(replies.front()[1].asString(), first);
    EXPECT_EQ(replies.back()[0].asInt(), 100);
    EXPECT_EQ(replies.back()[1].asString(), second);
    EXPECT_TRUE(replies.back()[2].asBool());
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/me/photos");
        EXPECT_EQ(request.Header("User-Agent"), "morvelget");
    }
    // The second request's body holds all 40000 bytes of the second file.
    EXPECT_NE(requests[1].body.find(std::string(40000, 'b')), std::string::npos);
}

TEST(WinkestrixCommands, AnUploadThatFailsEndsNamingTheFilesThatFailed)
{
    // Every request gets status 500.
    CRecordingHttpServer server(R"({"default":{"status":500}})");
    WinkestrixFolder folder;
    const std::string missing = folder.backend.path("missing.jpg");
    const std::string refused = folder.backend.path("refused.jpg");
    std::ofstream(refused, std::ios::binary) << "picture";
    const PageRun run = folder.Play(Listen("morvuploadfacebook") +
                                        Send("morvuploadfacebook", Strings({missing, refused})) +
                                        Wait("morvuploadfacebook", 1, R"({"1":{"2":true}})"),
                                    {"--upload-address=" + server.BaseAddress() + "/me/photos"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvuploadfacebook");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(CompactJson(replies.back()),
              "[100,\"" + refused + "\",true,[\"" + missing + "\",\"" + refused + "\"]]");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(WinkestrixCommands, TheChosenFolderComesBackAsChosen)
{
    WinkestrixFolder folder;
    // Each dialog answer line comes before the send, so the folder dialog finds its answer
    // waiting. The escaped ë comes back as UTF-8, and a null answer comes back as an empty text.
    const PageRun run = folder.Play(Listen("morvchoosedir") + R"({"event":"folder","answer":"/home/Zo\u00eb/Scans"})"
                                    "\n" + Send("morvchoosedir") + Wait("morvchoosedir") +
                                    R"({"event":"folder","answer":null})" "\n" + Send("morvchoosedir") +
                                    Wait("morvchoosedir", 2));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstTexts(Replies(run, "morvchoosedir")), (std::vector<std::string>{"/home/Zo\xC3\xAB/Scans", ""}));
}

TEST(WinkestrixCommands, ASaveWithoutTheBackendsPathFailsAndWritesNothing)
{
    WinkestrixFolder folder;
    // With rawaudiopath refused there is no path to write to, so the reply is SaveFailure and no
    // recording.raw exists.
    folder.backend.set_reply("rawaudiopath", R"({"status":"error"})");
    const PageRun run = folder.Play(Listen("morvsaveaudio") + Send("morvsaveaudio") + Wait("morvsaveaudio"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstTexts(Replies(run, "morvsaveaudio")), std::vector<std::string>{"SaveFailure"});
    EXPECT_FALSE(fs::exists(folder.backend.resource_folder() + "/audio/recording.raw"));
}

TEST(WinkestrixCommands, TwoOverlappingBackendCommandsBothAnswer)
{
    WinkestrixFolder folder;
    // The slow backend makes the two morvcmd commands overlap. Each reply must go to its own
    // callback.
    folder.backend.set_modes("slow");
    const PageRun run = folder.Play(Listen("first") + Listen("second") +
                                    Send("morvcmd", Strings({"first", "echo", "one"})) +
                                    Send("morvcmd", Strings({"second", "echo", "two"})) + Wait("first") +
                                    Wait("second"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Replies(run, "first").size(), 1u);
    ASSERT_EQ(Replies(run, "second").size(), 1u);
    // The echoed argument arrives quoted and escaped within the reply text.
    EXPECT_NE(FirstTexts(Replies(run, "first"))[0].find("\\\"one\\\""), std::string::npos);
    EXPECT_NE(FirstTexts(Replies(run, "second"))[0].find("\\\"two\\\""), std::string::npos);
}

TEST(WinkestrixCommands, ClosingWhileWorkRunsEndsTheProgram)
{
    const char* const cases[] = {"stitch", "upload", "silent backend"};
    for (const std::string which : cases) {
        WinkestrixFolder folder;
        // The server holds each request open, so the upload is still running at the close.
        CRecordingHttpServer server(R"({"default":{"hold":true}})");
        std::string script = Listen("morvstitch");
        if (which == "stitch") {
            script += Send("morvstitch", Strings(Scans(folder.backend.path("scans"), 3, 0))) + Wait("morvstitch");
        } else if (which == "upload") {
            const std::string file = folder.backend.path("photo.jpg");
            std::ofstream(file, std::ios::binary) << std::string(100000, 'p');
            script += Send("morvuploadfacebook", Strings({file}));
        } else {
            folder.backend.set_modes("silent");
            script += Send("morvcmd", Strings({"answer", "hello"}));
        }
        // Closed as a person would: the end of the script would wait for the work.
        const PageRun run = folder.Play(script + R"({"sleep":300})" "\n" R"({"event":"closeWindow"})" "\n",
                                        {"--upload-address=" + server.BaseAddress() + "/me/photos"});
        EXPECT_EQ(run.exitCode, 0) << which << ": " << run.err;
        // Exactly two window lines are expected for each kind of work still running at the close.
        EXPECT_EQ(run.Of("ui", "window").size(), 2u) << which;
    }
}

}  // namespace

namespace {

// A reply counts when it has no "done" position, or is done there: a command's final
// reply, however many progress replies came before it.
std::size_t FinalReplies(const PageRun& run, const std::string& name, int donePosition)
{
    // With donePosition -1 every reply counts. Otherwise only the replies whose flag at that
    // position is true count.
    std::size_t finals = 0;
    for (const Json::Value& reply : Replies(run, name))
        finals += donePosition < 0 || reply[donePosition].asBool();
    return finals;
}

}  // namespace

TEST(WinkestrixCommands, EveryCommandSentTwiceGetsTwoAnswersOneEach)
{
    // The second request comes while the first is pending; each must be answered once.
    const std::string closeLogin = R"({"event":"closeWindow","window":"login"})" "\n";
    const struct {
        std::string send;  // the command and its arguments as one script line
        // A logout is answered through its service's share callback, and playback answers under
        // two names, so each case lists the names to count.
        std::vector<std::pair<std::string, int>> replies;  // reply name, position of "done" or -1
        std::string then = "";                             // what ends the pending requests
    } cases[] = {
        {Send("morvcmd", Strings({"r", "hello"})), {{"r", -1}}},
        {Send("netcheck"), {{"netcheck", -1}}},
        {Send("currentversion"), {{"currentversion", -1}}},
        {Send("checkversion"), {{"checkversion", -1}}},
        {Send("morvdownloadupdate"), {{"morvdownloadupdate", -1}}},
        {Send("morvstitch", Strings({"/nowhere/a.jpg", "/nowhere/b.jpg"})), {{"morvstitch", 1}}},
        {Send("morvstitchthumbs"), {{"morvstitchthumbs", 3}}},
        {Send("morvuploadfacebook", Strings({"/nowhere/photo.jpg"})), {{"morvuploadfacebook", 2}}},
        {Send("morvchoosedir"), {{"morvchoosedir", -1}}},
        {Send("morvrecordaudio"), {{"morvrecordaudio", -1}}},
        {Send("morvstoprecordaudio"), {{"morvstoprecordaudio", -1}}},
        {Send("morvresumerecord"), {{"morvresumerecord", -1}}},
        {Send("morvsaveaudio"), {{"morvsaveaudio", -1}}},
        {Send("morvplaybackaudio"), {{"morvplaybackaudio", -1}, {"monitorplaybackaudio", -1}}},
        {Send("morvstopplaybackaudio"), {{"morvstopplaybackaudio", -1}}},
        {Send("morvsharefacebook"), {{"morvsharefacebook", -1}}, closeLogin},
        {Send("morvlogoutfacebook"), {{"morvsharefacebook", -1}}, closeLogin},
        {Send("morvsharedropbox"), {{"morvsharedropbox", -1}}, closeLogin},
        {Send("morvlogoutdropbox"), {{"morvsharedropbox", -1}}, closeLogin},
        {Send("morvsharepicasa"), {{"morvsharepicasa", -1}}, closeLogin},
        {Send("morvlogoutpicasa"), {{"morvsharepicasa", -1}}, closeLogin},
        {Send("morvshareevernote"), {{"morvshareevernote", -1}}, closeLogin},
        // Without a token or an address from the backend the window ends itself.
        {Send("morvlogoutevernote"), {{"morvshareevernote", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send);
        WinkestrixFolder folder;
        std::string script;
        for (const auto& [name, done] : c.replies)
            script += Listen(name);
        // The command is sent twice in a row, so the second arrives while the first is still
        // pending, and the closing line, if any, comes after both.
        script += c.send + c.send + c.then;
        for (const auto& [name, done] : c.replies)
            script += Wait(name, 2, done < 0 ? "" : R"({"1":{")" + std::to_string(done) + R"(":true}})");
        std::vector<std::string> switches = kTestHosts;
        // The test starts no server at this upload address, so uploads cannot succeed.
        switches.push_back("--upload-address=http://127.0.0.1:1/me/photos");
        const PageRun run = folder.Play(script, switches);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Texts("error"), std::vector<std::string>());
        for (const auto& [name, done] : c.replies)
            EXPECT_EQ(FinalReplies(run, name, done), 2u) << name;
    }
}

TEST(WinkestrixCommands, AStitchThatFailsPartWayAnswersTheProgressItReached)
{
    // The last of four scans is cut short: the run fails as it reads that scan's
    // features, within the first of its seven stages.
    WinkestrixFolder folder;
    const std::vector<std::string> scans = Scans(folder.backend.path("scans"), 4, 0);
    const std::string damaged = scans.back();
    // The last scan is cut to half its size, so reading its features fails partway.
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    const PageRun run = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) +
                                    Wait("morvstitch", 1, R"({"1":{"1":true}})"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json::Value> replies = Replies(run, "morvstitch");
    ASSERT_GE(replies.size(), 2u);
    const Json::Value& final = replies.back();
    // The final reply is done, with the progress reached, no picture or thumbnail, and error
    // "exception".
    EXPECT_EQ(CompactJson(final), "[" + std::to_string(final[0].asInt()) + R"(,true,"","","exception",""])");
    EXPECT_EQ(final[0], replies[replies.size() - 2][0]) << "the progress reached, not more";
    EXPECT_GT(final[0].asInt(), 0);
    // Progress stays within the first of seven stages: 100 / 7 gives 14 in integer arithmetic, so
    // the final progress lies between 1 and 14.
    EXPECT_LE(final[0].asInt(), 100 / 7);
}
