/*
 * Tests the gate that decides which installer may start, the file digest it uses, and how the
 * installer is started. DownloadedInstaller remembers the last ok download reply: if it names a
 * path, only that file may start, and only while its SHA-256 matches any digest the reply gave;
 * before that, any runnable file may. StartInstaller passes "/D=" plus the folder above the
 * program's folder, quoted as one parameter through a recorded shell, or as one argument when run
 * directly.
 */
#include "DownloadedInstaller.h"
#include "InstallerStart.h"

#include "ProcessInfo.h"
#include "WideText.h"
#include "doubles/ShellRecorder.h"

#include "RunProgram.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace winkestrix;

namespace {

void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0755)
{
    std::ofstream(path, std::ios::binary) << content;
    // The default mode makes the file runnable; 0644 makes it a file that may not start.
    chmod(path.c_str(), mode);
}

TEST(FileSha256, IsTheLowerCaseHexDigestOfTheContent)
{
    CTempFolder folder("installer");
    WriteFile(folder.Path("abc"), "abc");
    // The standard SHA-256 values for "abc" and for empty input; a missing file gives empty text.
    EXPECT_EQ(FileSha256(folder.Path("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    WriteFile(folder.Path("empty"), "");
    EXPECT_EQ(FileSha256(folder.Path("empty")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(FileSha256(folder.Path("missing")), "");
}

class Installer : public ::testing::Test {
protected:
    Installer()
    {
        WriteFile(m_setup, "#!/bin/sh\n");
        WriteFile(m_other, "#!/bin/sh\necho other\n");
    }

    bool MayStart(const std::string& path)
    {
        std::string reason;
        const bool may = m_gate.MayStart(path, reason);
        // A refusal must always come with a reason, and a start with none.
        EXPECT_EQ(may, reason.empty()) << reason;
        return may;
    }
    std::string NamingReply(const std::string& path, const std::string& digest) const
    {
        // The digest field is left out when digest is empty.
        return R"({"status":"ok","path":")" + path + "\"" + (digest.empty() ? "" : R"(,"sha256":")" + digest + "\"") +
               "}";
    }

    CTempFolder m_folder{"installer"};
    std::string m_setup = m_folder.Path("setup.exe");
    std::string m_other = m_folder.Path("other.exe");
    DownloadedInstaller m_gate;
};

TEST_F(Installer, WithoutANamedDownloadAnyRunnableFileMayStart)
{
    WriteFile(m_folder.Path("notes.txt"), "text", 0644);
    std::filesystem::create_directory(m_folder.Path("folder"));
    EXPECT_TRUE(MayStart(m_setup));
    EXPECT_FALSE(MayStart(m_folder.Path("missing.exe")));
    EXPECT_FALSE(MayStart(m_folder.Path("notes.txt")));
    EXPECT_FALSE(MayStart(m_folder.Path("folder")));
    EXPECT_FALSE(MayStart(""));

    // An ok reply that names no path keeps any runnable file allowed.
    m_gate.RememberDownloadReply(R"({"status":"ok","downloaded":"true"})");
    EXPECT_TRUE(MayStart(m_other)) << "a reply that names no file keeps every installer allowed";
}

TEST_F(Installer, ANamedDownloadWithItsDigestIsTheOnlyFileThatMayStartWhileItMatches)
{
    m_gate.RememberDownloadReply(NamingReply(m_setup, FileSha256(m_setup)));
    EXPECT_TRUE(MayStart(m_setup));
    // A "/./" in the path still names the remembered file.
    EXPECT_TRUE(MayStart(m_folder.path().string() + "/./setup.exe")) << "the same file, spelt differently";
    EXPECT_FALSE(MayStart(m_other));

    // Changing the content changes the digest, so the file is refused; the check runs at each
    // MayStart.
    WriteFile(m_setup, "#!/bin/sh\necho changed\n");
    EXPECT_FALSE(MayStart(m_setup));
}

TEST_F(Installer, TheDigestMayBeUpperCaseAndANamedFileWithoutOneNeedsNoMatch)
{
    std::string upper = FileSha256(m_setup);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_gate.RememberDownloadReply(NamingReply(m_setup, upper));
    EXPECT_TRUE(MayStart(m_setup));

    // A later naming reply replaces the earlier one; without a digest, its file may start whatever
    // it holds.
    m_gate.RememberDownloadReply(NamingReply(m_other, ""));
    EXPECT_TRUE(MayStart(m_other));
    EXPECT_FALSE(MayStart(m_setup)) << "only the last download counts";
}

TEST_F(Installer, OnlyAnOkReplyChangesWhatMayStart)
{
    m_gate.RememberDownloadReply(NamingReply(m_setup, ""));
    // None of these is an ok object, so each is ignored and the earlier naming reply stays in
    // force.
    for (const std::string& reply : {R"({"status":"error","path":")" + m_other + "\"}",
                                     std::string(R"({ "status" : "error", "message" : "ProcessPipe status=3" })"),
                                     std::string("not json"), std::string(R"(["ok"])")})
        m_gate.RememberDownloadReply(reply);
    EXPECT_TRUE(MayStart(m_setup));
    EXPECT_FALSE(MayStart(m_other));
}

class InstallerStart : public ::testing::Test {
protected:
    // Clears the faked program path so later tests do not see it.
    ~InstallerStart() override { win32::SetModuleFileName(L""); }
};

TEST_F(InstallerStart, TheInstallFolderIsTheFolderAboveTheProgramsFolder)
{
    const struct {
        const wchar_t* program;
        const wchar_t* folder;
    } cases[] = {
        {L"/opt/Morvel Suite/WinKestrix/winkestrix", L"/opt/Morvel Suite"},
        {L"/opt/winkestrix", L"/"},
        {L"/winkestrix", L"/"},
    };
    for (const auto& c : cases) {
        win32::SetModuleFileName(c.program);
        EXPECT_EQ(InstallFolder(), c.folder) << win32::WideToUtf8(c.program);
    }
}

TEST_F(InstallerStart, AsksTheShellToOpenTheInstallerWithTheFolderAsOneArgument)
{
    win32::SetModuleFileName(L"/opt/Morvel Suite/WinKestrix/winkestrix");
    {
        // While in scope, shell requests are recorded instead of run; the braces end it before the
        // refusing one is made.
        win32::doubles::ShellRecorder shell;
        EXPECT_TRUE(StartInstaller(L"/tmp/setup.exe"));
        const auto requests = shell.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].verb, L"open");
        EXPECT_EQ(requests[0].file, L"/tmp/setup.exe");
        // The whole parameter is quoted because the folder holds a blank.
        EXPECT_EQ(requests[0].parameters, L"\"/D=/opt/Morvel Suite\"");
        EXPECT_EQ(requests[0].show, win32::SW_SHOWNORMAL);
    }
    // A recorder built with an error code makes StartInstaller fail.
    win32::doubles::ShellRecorder refusing(win32::SE_ERR_ACCESSDENIED);
    EXPECT_FALSE(StartInstaller(L"/tmp/setup.exe"));
}

TEST_F(InstallerStart, RunsTheInstallerWithoutAShell)
{
    CTempFolder folder("installer");
    const std::string install = folder.Path("Program Files");
    std::filesystem::create_directories(install + "/WinKestrix");
    win32::SetModuleFileName(win32::Utf8ToWide(install + "/WinKestrix/winkestrix"));
    const std::string record = folder.Path("record.txt");
    // Through a shell, the blank would split this path and $HOME would expand; run directly it
    // stays as written.
    const std::string setup = folder.Path("setup $HOME.exe");
    // The script writes each argument in brackets and then "end", so the record shows exactly what
    // it was given.
    WriteFile(setup, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + record + "'\necho end >> '" +
                         record + "'\n");

    ASSERT_TRUE(StartInstaller(win32::Utf8ToWide(setup)));
    // The installer runs on its own, so the test waits until the record is complete.
    ASSERT_TRUE(WaitUntil([&] { return ReadWhole(record).find("end") != std::string::npos; }, std::chrono::seconds(20)));
    // One argument and no added quotes, unlike the shell parameter.
    EXPECT_EQ(ReadWhole(record), "[/D=" + install + "]end\n");
    EXPECT_FALSE(StartInstaller(win32::Utf8ToWide(folder.Path("missing.exe"))));
}

}  // namespace
