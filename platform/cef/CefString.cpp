/*
 * Builds the UTF-16 text from UTF-8 or wide input through the win32 conversion helpers and
 * converts it back in ToString and ToWString; UTF-16 input is stored as given.
 */
#include "CefString.h"

#include "WideText.h"

namespace cef {

// A null pointer gives an empty string rather than being passed to the converter; the std::string
// and std::wstring overloads always convert.
CefString::CefString(const char* utf8) : m_text(utf8 ? win32::Utf8ToUtf16(utf8) : std::u16string()) {}
CefString::CefString(const std::string& utf8) : m_text(win32::Utf8ToUtf16(utf8)) {}
CefString::CefString(const wchar_t* wide) : m_text(wide ? win32::WideToUtf16(wide) : std::u16string()) {}
CefString::CefString(const std::wstring& wide) : m_text(win32::WideToUtf16(wide)) {}
CefString::CefString(const char16_t* utf16) : m_text(utf16 ? utf16 : u"") {}
CefString::CefString(const std::u16string& utf16) : m_text(utf16) {}

std::string CefString::ToString() const { return win32::Utf16ToUtf8(m_text); }
std::wstring CefString::ToWString() const { return win32::Utf16ToWide(m_text); }

}  // namespace cef
