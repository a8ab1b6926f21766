#pragma once
// Message boxes go to a presenter. The default one writes "caption: text" as one line
// on standard error and answers OK; a program or a test puts its own in place.

#include "Win32Types.h"

#include <functional>
#include <string>

namespace win32 {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;  // "Error" when the caller gave none, as Windows shows it
    UINT type = MB_OK;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Returns the presenter it replaces; an empty one restores the default.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace win32
