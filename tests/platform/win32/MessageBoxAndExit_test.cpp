/*
 * Tests MessageBoxW and ExitProcess with their replaceable behavior. By default MessageBoxW writes
 * "caption: text" to standard error as UTF-8 and returns IDOK, using "Error" when there is no
 * caption. While a MessageBoxRecorder lives, it records each box and returns its chosen answer,
 * and the default returns once it is destroyed. ExitProcess throws ProcessExited while an
 * ExitCatcher lives; without one the process ends with the code.
 */
#include "MessageBox.h"
#include "ProcessExit.h"
#include "doubles/ExitCatcher.h"
#include "doubles/MessageBoxRecorder.h"

#include <gtest/gtest.h>

using namespace win32;

namespace {

TEST(MessageBox, DefaultPresenterWritesCaptionAndTextOnStandardError)
{
    ::testing::internal::CaptureStderr();
    // The é must come out as its two UTF-8 bytes, C3 A9.
    const int first = MessageBoxW(nullptr, L"Sorry, caf\u00E9", L"Morvel Kestrix 4", MB_OK);
    const int second = MessageBoxW(nullptr, L"Could not load localized message.", nullptr, MB_OK);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, IDOK);
    EXPECT_EQ(second, IDOK);
    EXPECT_EQ(written,
              "Morvel Kestrix 4: Sorry, caf\xC3\xA9\n"
              "Error: Could not load localized message.\n");
}

TEST(MessageBox, RecorderSeesEveryBoxAndAnswersForTheUser)
{
    std::vector<MessageBoxRequest> shown;
    {
        doubles::MessageBoxRecorder recorder(IDCANCEL);
        // An arbitrary handle value that is only compared back in the recorded request.
        HWND owner = reinterpret_cast<HWND>(0x40);
        EXPECT_EQ(MessageBoxW(owner, L"File \"\" downloaded successfully.", L"File Download",
                              MB_OK | MB_ICONINFORMATION),
                  IDCANCEL);
        // Copied inside the block because the recorder is destroyed at the closing brace.
        shown = recorder.Shown();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"File Download");
    EXPECT_EQ(shown[0].text, L"File \"\" downloaded successfully.");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(shown[0].owner, reinterpret_cast<HWND>(0x40));

    ::testing::internal::CaptureStderr();
    MessageBoxW(nullptr, L"back", L"Default", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Default: back\n") << "the recorder put the default back";
}

TEST(ProcessExit, CatcherTurnsTheExitIntoAnException)
{
    doubles::ExitCatcher catcher;
    try {
        ExitProcess(3);
        // Reached only if ExitProcess returned instead of throwing.
        FAIL() << "ExitProcess returned";
    } catch (const doubles::ProcessExited& exited) {
        EXPECT_EQ(exited.code, 3u);
    }
}

// EXPECT_EXIT runs the call in a child process, so the real exit ends only that child, and the
// test checks its exit code of 7.
TEST(ProcessExitDeathTest, WithoutAHookTheProcessEndsWithTheCode)
{
    EXPECT_EXIT(ExitProcess(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
