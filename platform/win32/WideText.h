#pragma once
// Conversions between UTF-8, UTF-16 and wide strings. wchar_t is 32 bits here, so a wide
// string holds one code point per character, and a character above U+FFFF becomes two
// UTF-16 units. Malformed input (bad UTF-8, lone surrogates, values beyond U+10FFFF) is
// converted whole, each bad sequence replaced by U+FFFD; nothing is cut short.

#include <string>
#include <string_view>

namespace win32 {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

}  // namespace win32
