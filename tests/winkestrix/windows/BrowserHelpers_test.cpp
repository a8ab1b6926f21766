/*
 * Tests the folder chooser, which asks with the main window as owner and keeps only a chosen path
 * that fits. It also tests the zoom change, whose steps land on the UI thread whichever thread
 * calls it.
 */
#include "ProgramState.h"
#include "Windows.h"
#include "doubles/FolderAnswers.h"
#include "doubles/RecordingClient.h"
#include "doubles/RunningLibrary.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace winkestrix;

namespace {

TEST(ChooseFolder, AsksWithTheProgramsFlagsAndKeepsOnlyAChosenPath)
{
    const std::wstring tooLong = L"/" + std::wstring(MAX_PATH, L'x');
    // Three answers in turn: a chosen path, a cancel, and a path longer than MAX_PATH characters.
    win32::doubles::FolderAnswers answers({std::wstring(L"/home/u/My Scans"), std::nullopt, tooLong});
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    g_mainWindow = owner;
    std::wstring folder = L"unchanged";
    EXPECT_TRUE(ChooseFolder(folder));
    EXPECT_EQ(folder, L"/home/u/My Scans");
    folder = L"unchanged";
    EXPECT_FALSE(ChooseFolder(folder)) << "cancelled";
    EXPECT_EQ(folder, L"unchanged");
    EXPECT_FALSE(ChooseFolder(folder)) << "no file-system path within the buffer";
    EXPECT_EQ(folder, L"unchanged");
    g_mainWindow = nullptr;

    const auto asked = answers.Asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].flags, 0x51u);
    EXPECT_EQ(asked[0].title, L"");
    EXPECT_EQ(asked[0].owner, owner);
}

TEST(ChangeZoom, FromAnyThreadTheStepIsTakenOnTheUiThread)
{
    cef::doubles::RunningLibrary library(nullptr);
    CefRefPtr<cef::doubles::RecordingClient> client = new cef::doubles::RecordingClient;
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), "about:blank", CefBrowserSettings());
    CefRefPtr<CefBrowser> browser = client->WaitForBrowser();
    ASSERT_TRUE(browser);
    // The level moves by each step in turn: 0 + 0.5 + 0.5 − 0.25 = 0.75.
    ChangeZoom(browser, 0.5);  // from the test's thread: posted
    std::thread([&] { ChangeZoom(browser, 0.5); }).join();
    ChangeZoom(browser, -0.25);
    double level = -1;
    std::promise<void> read;
    // The level is read in a task on the UI thread, and the promise holds the test until that task
    // has run.
    CefPostTask(TID_UI, CefCreateClosureTask([&] {
                    level = browser->GetHost()->GetZoomLevel();
                    read.set_value();
                }));
    read.get_future().wait();
    EXPECT_DOUBLE_EQ(level, 0.75);
}

}  // namespace
