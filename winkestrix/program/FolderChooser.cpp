/*
 * Shows the shell folder browser owned by the main window, copies the chosen path out and frees
 * the shell's item list.
 */
#include "FolderChooser.h"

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
    // A path that is found but empty leaves folder unchanged and still returns true.
    if (found && path[0] != L'\0')
        folder = path;
    return found;
}

}  // namespace winkestrix
