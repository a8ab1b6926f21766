#include "FolderBrowser.h"

#include <cstring>
#include <mutex>

namespace win32 {

struct ITEMIDLIST {
    std::wstring path;
};

namespace {

std::mutex g_providerMutex;
FolderProvider g_provider;

void CopyWithin(const std::wstring& text, LPWSTR buffer)
{
    if (text.size() >= MAX_PATH) {
        buffer[0] = L'\0';
        return;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

FolderProvider SetFolderProvider(FolderProvider provider)
{
    std::lock_guard<std::mutex> lock(g_providerMutex);
    std::swap(g_provider, provider);
    return provider;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (info == nullptr)
        return nullptr;
    FolderProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        provider = g_provider;
    }
    const FolderRequest request{info->hwndOwner, info->lpszTitle ? info->lpszTitle : L"", info->ulFlags};
    const std::optional<std::wstring> chosen = provider ? provider(request) : std::nullopt;
    if (!chosen)
        return nullptr;
    if (info->pszDisplayName) {
        const std::size_t slash = chosen->find_last_of(L'/');
        CopyWithin(slash == std::wstring::npos ? *chosen : chosen->substr(slash + 1), info->pszDisplayName);
    }
    return new ITEMIDLIST{*chosen};
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path)
{
    if (item == nullptr || path == nullptr)
        return FALSE;
    CopyWithin(item->path, path);
    return item->path.size() < MAX_PATH && !item->path.empty() ? TRUE : FALSE;
}

void CoTaskMemFree(void* memory) { delete static_cast<ITEMIDLIST*>(memory); }

}  // namespace win32
