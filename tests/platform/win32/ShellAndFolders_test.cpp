/*
 * Tests ShellExecute and the folder browser with real child processes. Scripts written into a
 * temporary folder record their arguments, working directory or signal state in a file, and the
 * test waits for that file. Documents and addresses go to the first xdg-open on PATH, so
 * PathWithFakeOpener puts the folder's own script ahead of the others while it lives. The recorder
 * and answer doubles stand in for the system shell and the folder dialog, and OpensProgram is
 * checked directly for which requests start a program.
 */
#include "FolderBrowser.h"
#include "LastError.h"
#include "ShellExecute.h"
#include "WideText.h"
#include "doubles/FolderAnswers.h"
#include "doubles/ShellRecorder.h"

#include "BlockedSignals.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace win32;

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    // The temporary stream is flushed and closed at the end of this statement, before chmod makes
    // the script executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (generously) for the file a started program writes, ending in "end".
std::string WaitForFile(const std::string& path)
{
    // The scripts write "end" last, so seeing it means the file is complete; while the file is
    // missing, ReadFile gives an empty string and polling goes on.
    if (!WaitUntil([&] { return ReadFile(path).find("end") != std::string::npos; }, std::chrono::seconds(20)))
        return "(never written)";
    return ReadFile(path);
}

class PathWithFakeOpener {
public:
    explicit PathWithFakeOpener(const std::string& folder) : m_saved(std::getenv("PATH"))
    {
        // Prepending instead of replacing keeps the rest of PATH searchable after the folder.
        setenv("PATH", (folder + ":" + m_saved).c_str(), 1);
    }
    ~PathWithFakeOpener() { setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

TEST(ShellExecute, AnExecutableStartsWithItsParametersInItsDirectory)
{
    CTempFolder folder("shell");
    const std::string program = folder.Path("winkestrix");
    const std::string record = folder.Path("record.txt");
    // The script prints each argument in brackets, then its working directory, then "end".
    WriteScript(program, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > " + record + "\npwd >> " + record +
                             "\necho end >> " + record + "\n");
    // The parameters are split like a command line: the quotes group "a b" and are removed, which
    // gives [--url=a b][plain], and pwd prints the given directory.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", Utf8ToWide(program).c_str(),
                                           L"--url=\"a b\" plain", Utf8ToWide(folder.path().string()).c_str(),
                                           SW_SHOWNORMAL);
    // A result above 32 means success, as in Win32 ShellExecute.
    EXPECT_GT(reinterpret_cast<std::intptr_t>(result), 32);
    EXPECT_EQ(WaitForFile(record), "[--url=a b][plain]" + folder.path().string() + "\nend\n");
}

TEST(ShellExecute, DocumentsAndAddressesGoToTheDesktopsOpener)
{
    CTempFolder folder("shell");
    const std::string record = folder.Path("opened.txt");
    WriteScript(folder.Path("xdg-open"), "printf '%s\\n' \"$1\" > " + record + "\necho end >> " + record + "\n");
    const std::string document = folder.Path("Quick Start.pdf");
    std::ofstream(document) << "pdf";
    PathWithFakeOpener path(folder.path().string());

    SHELLEXECUTEINFOW info;
    const std::wstring file = Utf8ToWide(document);
    // Only lpFile and nShow are set. With no verb the document is still opened, and it reaches
    // xdg-open as a single argument despite the space in its name.
    info.lpFile = file.c_str();
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(WaitForFile(record), document + "\nend\n");

    // Removing the record keeps the second wait from matching the first run's output.
    std::remove(record.c_str());
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecuteW(nullptr, nullptr, L"https://example.invalid/a?b=c", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(WaitForFile(record), "https://example.invalid/a?b=c\nend\n");
}

TEST(ShellExecute, FailuresAreResultsAtOrBelow32WithTheirError)
{
    CTempFolder folder("shell");
    struct Case {
        const wchar_t* verb;
        std::string file;
        int result;
        DWORD error;
    };
    // A missing file with open and an empty name both give SE_ERR_FNF. Print on the same missing
    // file gives the no-association result instead, so the verb decides before the file's
    // existence does.
    const Case cases[] = {
        {L"open", folder.Path("missing.exe"), SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {L"print", folder.Path("missing.exe"), SE_ERR_NOASSOC, 1155},
        {L"open", "", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SHELLEXECUTEINFOW info;
        const std::wstring file = Utf8ToWide(c.file);
        info.lpVerb = c.verb;
        info.lpFile = file.c_str();
        EXPECT_FALSE(ShellExecuteExW(&info));
        // On failure hInstApp holds the code of 32 or below, and GetLastError holds the matching
        // Win32 error.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(info.hInstApp), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(ShellExecute, RecorderReceivesTheRequestInsteadOfTheSystem)
{
    // While the recorder lives, requests go to it and each call answers with the code given here.
    doubles::ShellRecorder recorder(SE_ERR_ACCESSDENIED);
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", L"/x/installer.exe", L"/D=/opt/Morvel", nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(result), SE_ERR_ACCESSDENIED);
    const auto requests = recorder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, L"open");
    EXPECT_EQ(requests[0].file, L"/x/installer.exe");
    EXPECT_EQ(requests[0].parameters, L"/D=/opt/Morvel");
    // A null directory is recorded as an empty string.
    EXPECT_EQ(requests[0].directory, L"");
    EXPECT_EQ(requests[0].show, SW_SHOWNORMAL);
}

TEST(ShellExecute, OnlyOpeningAnExecutableFileStartsAProgram)
{
    CTempFolder folder("shell");
    WriteScript(folder.Path("setup"), "exit 0\n");
    std::ofstream(folder.Path("guide.pdf")) << "%PDF";
    std::filesystem::create_directories(folder.Path("tools"));
    // The directory gets execute bits as well, so its case shows that a directory is refused for
    // being one, not for lacking those bits.
    chmod(folder.Path("tools").c_str(), 0755);
    const std::wstring directory = Utf8ToWide(folder.path().string());
    // Only open, or no verb at all, on an existing executable file counts as a program. A bare
    // name counts only when a directory is given to find it in. Print, documents, directories,
    // missing files, addresses and empty names do not count.
    const struct {
        const wchar_t* verb;
        std::wstring file;
        std::wstring directory;
        bool program;
    } cases[] = {
        {L"open", Utf8ToWide(folder.Path("setup")), L"", true},
        {nullptr, Utf8ToWide(folder.Path("setup")), L"", true},
        {L"open", L"setup", directory, true},
        {L"print", Utf8ToWide(folder.Path("setup")), L"", false},
        {L"open", Utf8ToWide(folder.Path("guide.pdf")), L"", false},
        {L"open", Utf8ToWide(folder.Path("tools")), L"", false},
        {L"open", Utf8ToWide(folder.Path("missing")), L"", false},
        {L"open", L"setup", L"", false},
        {L"open", L"http://example.invalid/setup", L"", false},
        {L"open", L"", L"", false},
    };
    for (const auto& c : cases) {
        ShellRequest request;
        // A null verb goes in as an empty string, which the second case shows is treated like
        // open.
        request.verb = c.verb ? c.verb : L"";
        request.file = c.file;
        request.directory = c.directory;
        EXPECT_EQ(OpensProgram(request), c.program) << WideToUtf8(c.file) << " in " << WideToUtf8(c.directory);
    }
}

// A program or document opened while the caller holds the signals that ask a program to
// end and ignores SIGPIPE and SIGXFSZ: what starts gets them as if started by hand.
TEST(ShellExecute, WhatStartsHasNoSignalBlocked)
{
    CTempFolder folder("shell");
    const std::string record = folder.Path("blocked");
    WriteBlockedSignalsRecorder(folder.Path("installer"), record);
    WriteBlockedSignalsRecorder(folder.Path("xdg-open"), record);
    const std::string document = folder.Path("Quick Start.pdf");
    std::ofstream(document) << "pdf";
    PathWithFakeOpener path(folder.path().string());
    for (const std::string& file : {folder.Path("installer"), document}) {
        SCOPED_TRACE(file);
        // The record is removed each round, so the document's result can't be read from the
        // installer's run.
        std::filesystem::remove(record);
        HINSTANCE result = nullptr;
        {
            // The signals are held only for the lifetime of this block, which covers the start
            // itself.
            const HeldTerminationSignals held;
            result = ShellExecuteW(nullptr, L"open", Utf8ToWide(file).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        EXPECT_GT(reinterpret_cast<std::intptr_t>(result), 32);
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(record) == kNoSignalBlocked; }, std::chrono::seconds(20)))
            << ReadFile(record);
    }
}

TEST(FolderBrowser, AnswersComeFromTheProviderAndNoneIsCancel)
{
    // 301 characters, more than a MAX_PATH buffer holds.
    const std::wstring tooLong = L"/" + std::wstring(300, L'd');
    // Answers are given in order: a folder, a cancel, then the over-long path. A fourth browse
    // finds no answer left.
    doubles::FolderAnswers answers({std::wstring(L"/home/u/Scans 2"), std::nullopt, tooLong});
    BROWSEINFOW info;
    wchar_t display[MAX_PATH];
    info.pszDisplayName = display;
    info.lpszTitle = L"";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    ASSERT_NE(chosen, nullptr);
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
    EXPECT_STREQ(path, L"/home/u/Scans 2");
    // The display name is the last component of the path.
    EXPECT_STREQ(display, L"Scans 2");
    CoTaskMemFree(chosen);

    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr) << "the user cancelled";

    chosen = SHBrowseForFolderW(&info);
    ASSERT_NE(chosen, nullptr);
    EXPECT_FALSE(SHGetPathFromIDListW(chosen, path)) << "a path longer than the buffer is refused, not cut";
    EXPECT_STREQ(path, L"");
    CoTaskMemFree(chosen);

    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr) << "no answers left";
    const auto asked = answers.Asked();
    // Four asks are recorded, including the last one, which found no answer left.
    ASSERT_EQ(asked.size(), 4u);
    // The flags reach the provider unchanged: 0x51 is BIF_RETURNONLYFSDIRS, BIF_EDITBOX and
    // BIF_NEWDIALOGSTYLE joined.
    EXPECT_EQ(asked[0].flags, 0x51u);
}

TEST(FolderBrowser, WithoutAProviderTheUserCancels)
{
    BROWSEINFOW info;
    // With no FolderAnswers alive, a browse returns null, as if the user had cancelled.
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
}

}  // namespace
