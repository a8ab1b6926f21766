#include "Windows.h"

#include "ProgramState.h"

namespace winkestrix {

bool ChooseFolder(std::wstring& folder)
{
    BROWSEINFOW info;
    info.hwndOwner = g_mainWindow.load();
    info.lpszTitle = L"";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    const PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen == nullptr)
        return false;
    wchar_t path[MAX_PATH];
    const bool found = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    if (found && path[0] != L'\0')
        folder = path;
    return found;
}

void ChangeZoom(CefRefPtr<CefBrowser> browser, double step)
{
    if (!CefCurrentlyOn(TID_UI)) {
        CefPostTask(TID_UI, CefCreateClosureTask([browser, step] { ChangeZoom(browser, step); }));
        return;
    }
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    host->SetZoomLevel(host->GetZoomLevel() + step);
}

}  // namespace winkestrix
