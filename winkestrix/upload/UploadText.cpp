/*
 * Checks text before converting it and returns code 1113 for malformed input, leaving the output
 * untouched.
 */
#include "UploadText.h"

#include "Utf8.h"
#include "WideText.h"

namespace winkestrix {
namespace {

constexpr int kNoUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION

// Each wchar_t is taken as one code point: a value above 0x10FFFF or any surrogate value, paired
// or not, is refused.
bool IsValidWide(const std::wstring& wide)
{
    for (wchar_t c : wide) {
        const auto code = static_cast<unsigned long>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

}  // namespace

int WideToUtf8(const std::wstring& wide, std::string& out)
{
    if (!IsValidWide(wide))
        return kNoUnicodeTranslation;
    out = win32::WideToUtf8(wide);
    return 0;
}

int Utf8ToWide(const std::string& text, std::wstring& out)
{
    if (!is_valid_utf8(text))
        return kNoUnicodeTranslation;
    out = win32::Utf8ToWide(text);
    return 0;
}

}  // namespace winkestrix
