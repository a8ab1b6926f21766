/*
 * Runs the shared BackendChannel typed suite against WinProcessPipe and checks where a default
 * pipe looks for its backend. WinForm supplies the layout of the fake backend, the reply
 * terminator, the expected failure texts and a factory for the pipe under test.
 */
#include "WinProcessPipe.h"

#include "fakebackend/ChannelSuite.h"

#include <filesystem>

struct WinForm {
    static constexpr FakeLayout kLayout = FakeLayout::Win;
    // The reply ends with CRLF line breaks on both sides of "end".
    static constexpr const char* kTerminator = "\r\nend\r\n";
    static constexpr const wchar_t* kDeadText = L"failed to read command results";
    static constexpr const wchar_t* kStartText = L"failed to create child process";

    static std::unique_ptr<ChildProcessPipe> make(const FakeBackendFolder& folder)
    {
        return std::make_unique<WinProcessPipe>(folder.program_folder());
    }
    // The report on close is empty for any exit code.
    static std::string close_report(int) { return ""; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(BackendWin, BackendChannel, WinForm);

TEST(BackendWinChannel, FindsItsBackendBesideTheRunningProgram)
{
    // The running program's location is read through /proc, so this test needs a system that
    // provides that link.
    const std::string here = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    WinProcessPipe channel;
    EXPECT_EQ(channel.program_folder(), here);
    EXPECT_EQ(channel.interpreter(), here + "/resource/python/python.exe");
    // A reply may take up to 600000 ms, that is, ten minutes.
    EXPECT_EQ(channel.reply_timeout_ms(), 600000u);
}
