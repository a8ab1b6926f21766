/*
 * Registers the launcher's English strings in the string table and loads them back by id.
 * LoadLauncherString retries with a doubled buffer while the loaded text fills it. For example, a
 * 300-character string copied into 256 slots returns 255, so the buffer grows to 512 and the
 * string then loads whole.
 */
#include "LauncherStrings.h"

#include <vector>

#include "PlanLaunch.h"
#include "Resources.h"

namespace winmorvel {

void RegisterLauncherStrings()
{
    win32::RegisterStringTable(win32::LANG_ENGLISH_US,
                               {{IDS_ERROR_CAPTION, L"Morvel Kestrix Error"},
                                {IDS_NO_PROGRAM, L"Could not find program: %s"},
                                {IDS_NO_RESOURCES, L"Could not find resource directory: %s"},
                                {IDS_START_FAILED, L"Failed (%d) while opening %s"}});
}

std::optional<std::wstring> LoadLauncherString(win32::UINT id)
{
    const win32::HINSTANCE self = win32::GetModuleHandleW(nullptr);
    std::vector<wchar_t> buffer(256);
    while (true) {
        const int copied = win32::LoadStringW(self, id, buffer.data(), static_cast<int>(buffer.size()));
        if (copied <= 0)
            return std::nullopt;
        // A string cut to fit fills the buffer but for its terminator.
        if (static_cast<size_t>(copied) + 1 < buffer.size())
            return std::wstring(buffer.data(), static_cast<size_t>(copied));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace winmorvel
