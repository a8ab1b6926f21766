/*
 * Checks the emulated process queries against what the operating system reports: the module path
 * against /proc/self/exe, the current directory against getcwd, and the command line built from
 * the stored arguments. ModuleOverride swaps in a made-up module path for one test and sets an
 * empty path on destruction.
 */
#include "ProcessInfo.h"

#include "LastError.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

using namespace win32;

namespace {

struct ModuleOverride {
    explicit ModuleOverride(std::wstring path) { SetModuleFileName(std::move(path)); }
    ~ModuleOverride() { SetModuleFileName(L""); }
};

TEST(ProcessInfo, ModuleFileNameIsTheRunningProgram)
{
    char real[PATH_MAX] = {};
    // readlink does not terminate its output, so one byte is held back and the zeroed array
    // supplies the terminator.
    ASSERT_GT(readlink("/proc/self/exe", real, sizeof(real) - 1), 0);
    EXPECT_EQ(ModuleFileName(), Utf8ToWide(real));

    wchar_t buffer[MAX_PATH];
    const DWORD copied = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    EXPECT_EQ(std::wstring(buffer, copied), Utf8ToWide(real));
}

TEST(ProcessInfo, ModuleFileNameTooLongForTheBufferIsCutAndSaysSo)
{
    const std::wstring longPath = L"/opt/" + std::wstring(400, L'x') + L"/winkestrix";
    ModuleOverride overridden(longPath);
    wchar_t buffer[MAX_PATH];
    SetLastError(ERROR_SUCCESS);
    // The path is 5 + 400 + 11 = 416 characters, so the call fills all 260 slots with 259
    // characters and a terminator, returns 260 and sets ERROR_INSUFFICIENT_BUFFER; ModuleFileName
    // still returns the whole path.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), MAX_PATH);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(buffer), longPath.substr(0, MAX_PATH - 1));
    EXPECT_EQ(ModuleFileName(), longPath);
}

TEST(ProcessInfo, CurrentDirectoryReportsTheSizeItNeeds)
{
    char real[PATH_MAX] = {};
    ASSERT_NE(getcwd(real, sizeof(real)), nullptr);
    const std::wstring expected = Utf8ToWide(real);

    wchar_t tiny[2];
    // A buffer that is too small returns the size needed including the terminator; a big enough
    // one returns the length without it, so the two results differ by one.
    EXPECT_EQ(GetCurrentDirectoryW(2, tiny), expected.size() + 1);
    std::wstring buffer(expected.size() + 1, L'\0');
    EXPECT_EQ(GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()), expected.size());
    EXPECT_EQ(buffer.c_str(), expected);
}

TEST(ProcessInfo, CommandLineQuotesTheProgramsArguments)
{
    SetProcessArguments({"/bin/win kestrix", "--url=file:///a b", "say \"x\\\""});
    // Each argument is quoted, and in the third one the backslash before a quote is doubled and
    // each quote is escaped.
    EXPECT_STREQ(GetCommandLineW(), L"\"/bin/win kestrix\" \"--url=file:///a b\" \"say \\\"x\\\\\\\"\"");
}

}  // namespace
