#pragma once
// The browser library's string: UTF-16 inside, made from and turned into UTF-8 and
// wide text. Malformed input is converted whole, bad parts replaced by U+FFFD.

#include <string>
#include <string_view>

namespace cef {

class CefString {
public:
    CefString() = default;
    CefString(const char* utf8);
    CefString(const std::string& utf8);
    CefString(const wchar_t* wide);
    CefString(const std::wstring& wide);
    CefString(const char16_t* utf16);
    CefString(const std::u16string& utf16);

    std::string ToString() const;  // UTF-8
    std::wstring ToWString() const;
    const std::u16string& ToString16() const { return m_text; }
    const char16_t* c_str() const { return m_text.c_str(); }
    std::size_t length() const { return m_text.size(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }

    bool operator==(const CefString& other) const { return m_text == other.m_text; }
    bool operator!=(const CefString& other) const { return m_text != other.m_text; }
    bool operator<(const CefString& other) const { return m_text < other.m_text; }

private:
    std::u16string m_text;
};

}  // namespace cef
