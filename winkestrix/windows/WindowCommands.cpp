/*
 * Handles the commands both windows share, acting on the given handler's browser when it has one.
 * Each of these commands returns true once consumed, even when there is no browser to act on.
 */
#include "WindowCommands.h"

#include "ProgramResources.h"

namespace winkestrix {
namespace {

constexpr int kBack = 200, kForward = 201, kReload = 202, kStop = 203;

}  // namespace

bool HandleSharedCommand(HWND window, int command, CefRefPtr<BrowserWindowHandler> handler)
{
    // With no handler there is no browser, so the navigation commands do nothing.
    CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
    switch (command) {
    case IDM_EXIT:
        DestroyWindow(window);
        return true;
    case kBack:
    case kForward:
    case kReload:
    case kStop:
        if (browser) {
            if (command == kBack)
                browser->GoBack();
            else if (command == kForward)
                browser->GoForward();
            else if (command == kReload)
                browser->Reload();
            else
                browser->StopLoad();
        }
        return true;
    // The console notice is consumed with no visible action.
    case BrowserWindowHandler::kConsoleNotice:
        return true;
    case BrowserWindowHandler::kDownloadNotice: {
        const BrowserWindowHandler::EndedDownload download =
            handler ? handler->NextDownloadToTell() : BrowserWindowHandler::EndedDownload();
        // For path a.txt, not failed but shortened, this reads: File "a.txt" downloaded
        // successfully. Its name was shortened to fit the file-name limit.
        const std::wstring text =
            L"File \"" + Utf8ToWide(download.path) +
            (download.failed ? L"\" could not be downloaded." : L"\" downloaded successfully.") +
            (download.shortened ? L" Its name was shortened to fit the file-name limit." : L"");
        MessageBoxW(window, text.c_str(), L"File Download",
                    MB_OK | (download.failed ? MB_ICONERROR : MB_ICONINFORMATION));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace winkestrix
