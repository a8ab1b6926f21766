/*
 * Implements the shell folder-browse calls over a replaceable provider function.
 * SHBrowseForFolderW asks the provider for a folder and packs the answer into one malloc'd
 * ITEMIDLIST. SHGetPathFromIDListW copies the path back out into a MAX_PATH buffer. CoTaskMemFree
 * releases either that item or the string SHGetKnownFolderPath returns. The provider sits in a
 * guarded global that SetFolderProvider swaps and each browse loads once.
 */
#include "FolderBrowser.h"

#include "Guarded.h"
#include "WideText.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace win32 {

// One allocation: the length and the path after it, so that CoTaskMemFree is free().
struct ITEMIDLIST {
    // The number of wide characters in path, not counting the terminator.
    std::size_t length;
    // The declared element holds the terminator, so an allocation only adds room for size() more
    // characters.
    wchar_t path[1];
};

namespace {

Guarded<FolderProvider> g_provider;

void CopyWithin(const std::wstring& text, LPWSTR buffer)
{
    // MAX_PATH counts the terminator. Text that does not fit leaves an empty string rather than a
    // cut-off one.
    if (text.size() >= MAX_PATH) {
        buffer[0] = L'\0';
        return;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
}

wchar_t* AllocatedCopy(const std::wstring& text)
{
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string HomeFolder()
{
    // HOME wins when it is set and non-empty; otherwise the password entry of the real user is
    // used.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::string();
}

}  // namespace

FolderProvider SetFolderProvider(FolderProvider provider) { return g_provider.exchange(std::move(provider)); }

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (info == nullptr)
        return nullptr;
    const FolderProvider provider = g_provider.load();
    const FolderRequest request{info->hwndOwner, info->lpszTitle ? info->lpszTitle : L"", info->ulFlags};
    const std::optional<std::wstring> chosen = provider ? provider(request) : std::nullopt;
    // No provider, or a provider that answers nothing, gives null, as a cancelled dialog would.
    if (!chosen)
        return nullptr;
    if (info->pszDisplayName) {
        // Example: /home/u/Music puts Music in the display name.
        const std::size_t slash = chosen->find_last_of(L'/');
        CopyWithin(slash == std::wstring::npos ? *chosen : chosen->substr(slash + 1), info->pszDisplayName);
    }
    auto* item = static_cast<ITEMIDLIST*>(std::malloc(sizeof(ITEMIDLIST) + chosen->size() * sizeof(wchar_t)));
    if (item == nullptr)
        return nullptr;
    item->length = chosen->size();
    std::wmemcpy(item->path, chosen->c_str(), chosen->size() + 1);
    return item;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path)
{
    if (item == nullptr || path == nullptr)
        return FALSE;
    const std::wstring chosen(item->path, item->length);
    CopyWithin(chosen, path);
    // The buffer gets the path or, when it is too long, an empty string. Both that case and an
    // empty path give FALSE.
    return chosen.size() < MAX_PATH && !chosen.empty() ? TRUE : FALSE;
}

HRESULT SHGetKnownFolderPath(KnownFolder, DWORD flags, HANDLE, LPWSTR* path)
{
    if (path == nullptr)
        return E_FAIL;
    *path = nullptr;
    const std::string home = HomeFolder();
    if (home.empty())
        return E_FAIL;
    // Whatever folder is asked for, the result is Documents under the home folder.
    const std::filesystem::path documents = std::filesystem::path(home) / "Documents";
    std::error_code failed;
    // A creation error is not returned here; the is_directory check below turns it into E_FAIL.
    if (flags & KF_FLAG_CREATE)
        std::filesystem::create_directories(documents, failed);
    if (!std::filesystem::is_directory(documents, failed))
        return E_FAIL;
    *path = AllocatedCopy(Utf8ToWide(documents.string()));
    return *path ? S_OK : E_FAIL;
}

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace win32
