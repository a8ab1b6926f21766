/*
 * Registers the program's strings, its About accelerators and its version at start.
 * LoadLocalizedString reads a string back by id from the running module.
 */
#include "ProgramResources.h"

namespace winkestrix {

void RegisterProgramResources()
{
    // Sizes and class names are held as text like the messages, so reading IDS_MAIN_WIDTH gives
    // "800".
    RegisterStringTable(LANG_ENGLISH_US,
                        {
                            {IDS_APP_TITLE, L" "},
                            {IDS_VERSION_CAPTION, L"Morvel Kestrix 4"},
                            {IDS_VERSION_TEXT,
                             L"Sorry, to run this software you must have at least Windows XP, Service Pack 3"},
                            {IDS_MAIN_LOADING, L"Loading Morvel Kestrix..."},
                            {IDS_LOGIN_LOADING, L"Loading Facebook login page..."},
                            {IDS_MAIN_WIDTH, L"800"},
                            {IDS_MAIN_CLASS, L"morvel-kestrix"},
                            {IDS_LOGIN_CLASS, L"morvel-login"},
                            {IDS_MAIN_HEIGHT, L"684"},
                            {IDS_LOGIN_WIDTH, L"700"},
                            {IDS_LOGIN_HEIGHT, L"400"},
                        });
    // Alt with the characters '?' and '/' (character codes, not virtual keys).
    RegisterAcceleratorTable(IDC_MAIN_ACCELERATORS, {{FALT, '?', IDM_ABOUT}, {FALT, '/', IDM_ABOUT}});
    VS_FIXEDFILEINFO version;
    // Each DWORD packs two 16-bit parts, high then low: 4 and 1 give 0x00040001.
    version.dwFileVersionMS = (DWORD(kVersionMajor) << 16) | kVersionMinor;
    version.dwFileVersionLS = (DWORD(kVersionBuild) << 16) | kVersionRevision;
    version.dwProductVersionMS = version.dwFileVersionMS;
    version.dwProductVersionLS = version.dwFileVersionLS;
    RegisterVersionResource(version);
}

std::wstring LoadLocalizedString(UINT id)
{
    wchar_t buffer[512];
    // LoadStringW returns the number of characters copied, and 0 when none were; a string longer
    // than 511 characters is cut to fit the buffer.
    if (LoadStringW(GetModuleHandleW(nullptr), id, buffer, 512) == 0) {
        MessageBoxW(nullptr, L"Could not load localized message.", nullptr, MB_OK);
        ExitProcess(3);
    }
    return buffer;
}

}  // namespace winkestrix
