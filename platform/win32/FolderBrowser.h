#pragma once
// Shell folders: the folder chooser and the user's documents folder. The chooser's
// answers come from a provider (a headless program's script, a test); without one, or
// when the provider gives none, the user has cancelled.

#include "Win32Types.h"

#include <functional>
#include <optional>
#include <string>

namespace win32 {

struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
using HRESULT = long;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005L);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    PCIDLIST_ABSOLUTE pidlRoot = nullptr;
    LPWSTR pszDisplayName = nullptr;  // MAX_PATH characters, when given
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

struct FolderRequest {
    HWND owner = nullptr;
    std::wstring title;
    UINT flags = 0;
};
using FolderProvider = std::function<std::optional<std::wstring>(const FolderRequest&)>;
// Returns the provider it replaces.
FolderProvider SetFolderProvider(FolderProvider provider);

// Null when cancelled; free the result with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
// Fills a buffer of MAX_PATH characters; FALSE (and an empty buffer) when the path is
// longer, as on Windows.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path);

// Known folders: the user's documents folder is $HOME/Documents here.
enum class KnownFolder { Documents };
inline constexpr KnownFolder FOLDERID_Documents = KnownFolder::Documents;
constexpr DWORD KF_FLAG_CREATE = 0x00008000;
// The whole path, freed with CoTaskMemFree; with KF_FLAG_CREATE a missing folder is made.
HRESULT SHGetKnownFolderPath(KnownFolder folder, DWORD flags, HANDLE token, LPWSTR* path);

// Frees what the shell functions above handed out.
void CoTaskMemFree(void* memory);

}  // namespace win32
