/*
 * Tests the update commands. "currentversion" is answered at once from the registered version, or
 * "9999.0" when there is none. "checkversion" asks the backend for "latest_version" and adds
 * "version" only when that version is newer; it reports "error" when the check fails.
 * "morvdownloadupdate" asks for "download_update" and replies with the raw text or the pipe's
 * status. InstallCommand records shell launches and counts WM_CLOSE on a test window to check
 * which installers are started and when the window closes.
 */
#include "CommandsFixture.h"

#include "DownloadedInstaller.h"
#include "ProcessInfo.h"
#include "Window.h"
#include "doubles/ShellRecorder.h"

#include <fstream>
#include <sys/stat.h>

namespace {

using Step = ScriptedPipe::Step;

// Flags a test failure unless exactly one message has the name, and returns its first string, or
// an empty string when there is none.
std::string OnlyReply(const RecordingBrowser& browser, const std::string& name)
{
    const auto replies = browser.Sent(name);
    EXPECT_EQ(replies.size(), 1u) << name;
    return replies.empty() ? std::string() : replies[0].args->GetString(0).ToString();
}

TEST_F(CommandsTest, CurrentVersionIsAnsweredAtOnceAndIs9999WithoutAResource)
{
    RegisterVersion(4, 1, 0, 0);
    EXPECT_TRUE(Send("currentversion"));
    EXPECT_EQ(OnlyReply(*m_browser, "currentversion"), R"({ "status" : "ok", "current" : "4.1" })");

    // With the version resource removed, the current version falls back to "9999.0".
    win32::ResetResources();
    m_browser = new RecordingBrowser;
    EXPECT_TRUE(Send("currentversion"));
    EXPECT_EQ(OnlyReply(*m_browser, "currentversion"), R"({ "status" : "ok", "current" : "9999.0" })");
    EXPECT_EQ(Delegate().JobCount(), 0u);
}

// A check that could not be made is never answered as "up to date".
TEST_F(CommandsTest, CheckVersionNamesTheLatestVersionOnlyWhenItIsNewerAndSaysWhenItFailed)
{
    RegisterVersion(4, 1, 0, 0);
    const struct {
        Step step;
        const char* reply;
    } cases[] = {
        {{R"({"status":"ok","version":"4.1.0.1"})"},
         R"({ "status" : "ok", "current" : "4.1", "version" : "4.1.0.1" })"},
        {{R"({"status":"ok","version":"4.1"})"}, R"({ "status" : "ok", "current" : "4.1" })"},
        {{R"({"status":"ok","version":"3.9.9.9"})"}, R"({ "status" : "ok", "current" : "4.1" })"},
        {{R"({"status":"error","message":"feed answered 500"})"}, R"({ "status" : "error", "current" : "4.1" })"},
        {{R"({"version":"5.0"})"}, R"({ "status" : "error", "current" : "4.1" })"},
        {{"", false, true}, R"({ "status" : "error", "current" : "4.1" })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        m_browser = new RecordingBrowser;
        Script({c.step});
        EXPECT_TRUE(Send("checkversion", {"ignored"}));
        ASSERT_TRUE(SettleJobs());
        EXPECT_EQ(Lines(), std::vector<std::string>({"latest_version"}));
        EXPECT_EQ(OnlyReply(*m_browser, "checkversion"), c.reply);
    }
}

TEST_F(CommandsTest, DownloadUpdateRepliesTheRawTextOrThePipesStatus)
{
    RegisterVersion(4, 1, 2, 0);
    const std::string raw = R"({"status":"ok","downloaded":"true"})";
    // The first download gets the raw text back; the second step fails, and the reply names the
    // pipe's status 3.
    Script({{raw}, {"", false, true}});
    EXPECT_TRUE(Send("morvdownloadupdate"));
    ASSERT_TRUE(SettleJobs());
    EXPECT_TRUE(Send("morvdownloadupdate"));
    ASSERT_TRUE(SettleJobs());
    EXPECT_EQ(Lines(), std::vector<std::string>({"download_update 4.1.2", "download_update 4.1.2"}));
    const auto replies = m_browser->Sent("morvdownloadupdate");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].args->GetString(0).ToString(), raw);
    EXPECT_EQ(replies[1].args->GetString(0).ToString(), R"({ "status" : "error", "message" : "ProcessPipe status=3" })");
}

// A main window whose procedure counts the WM_CLOSE it gets.
std::atomic<int> g_closes{0};
// Counts WM_CLOSE and then lets the default procedure handle every message.
win32::LRESULT CountingProcedure(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam)
{
    if (message == win32::WM_CLOSE)
        ++g_closes;
    return win32::DefWindowProcW(window, message, wParam, lParam);
}

class InstallCommand : public CommandsTest {
protected:
    InstallCommand()
    {
        win32::WNDCLASSEXW windowClass;
        windowClass.lpfnWndProc = CountingProcedure;
        windowClass.lpszClassName = L"InstallCommandMain";
        win32::RegisterClassExW(&windowClass);
        m_window = win32::CreateWindowExW(0, L"InstallCommandMain", L"main", 0, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
        m_environment.mainWindow = [this] { return m_window; };
        g_closes = 0;
        // Both files are made executable scripts, so only the recorder decides which one is
        // launched.
        for (const std::string& path : {m_setup, m_other}) {
            std::ofstream(path) << "#!/bin/sh\n" << path << "\n";
            chmod(path.c_str(), 0755);
        }
    }
    ~InstallCommand() override
    {
        if (win32::IsWindow(m_window))
            win32::DestroyWindow(m_window);
        win32::UnregisterClassW(L"InstallCommandMain", nullptr);
    }
    void Download(const std::string& reply)
    {
        Script({{reply}});
        EXPECT_TRUE(Send("morvdownloadupdate"));
        ASSERT_TRUE(SettleJobs());
    }

    win32::HWND m_window = nullptr;
    // m_folder belongs to the base class, so it is set up before these paths are made.
    std::string m_setup = m_folder.Path("setup.exe");
    std::string m_other = m_folder.Path("other.exe");
};

TEST_F(InstallCommand, StartsOnlyTheDownloadedInstallerAndThenClosesTheMainWindow)
{
    // The download reply names m_setup together with its SHA-256. The other file is refused with
    // no launch; the setup file is launched once and the window gets one WM_CLOSE. Send reports
    // false in both cases.
    Download(R"({"status":"ok","path":")" + m_setup + R"(","sha256":")" + FileSha256(m_setup) + "\"}");
    win32::doubles::ShellRecorder shell;
    EXPECT_FALSE(Send("morvinstallupdate", {m_other}));
    EXPECT_TRUE(shell.Requests().empty());
    EXPECT_EQ(g_closes.load(), 0);

    EXPECT_FALSE(Send("morvinstallupdate", {m_setup}));
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].file, Utf8ToWide(m_setup));
    EXPECT_EQ(g_closes.load(), 1);
}

TEST_F(InstallCommand, AnInstallerThatDoesNotStartLeavesTheWindowOpen)
{
    Download(R"({"status":"ok"})");
    // The recorder answers every launch with access denied. With no path in the download reply,
    // m_other is still tried once, but a missing file makes no shell request; neither attempt
    // closes the window.
    win32::doubles::ShellRecorder refusing(win32::SE_ERR_ACCESSDENIED);
    EXPECT_FALSE(Send("morvinstallupdate", {m_other}));
    EXPECT_EQ(refusing.Requests().size(), 1u);
    EXPECT_FALSE(Send("morvinstallupdate", {m_folder.Path("missing.exe")}));
    EXPECT_EQ(refusing.Requests().size(), 1u);
    EXPECT_EQ(g_closes.load(), 0);
    EXPECT_TRUE(win32::IsWindow(m_window));
}

}  // namespace
