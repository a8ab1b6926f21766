/*
 * Converts among UTF-8, UTF-16 and wchar_t strings. Convert pairs one reader and one writer: the
 * reader decodes one code point at a time from the input and the writer encodes it to the output.
 * Malformed input never makes a conversion fail. Each bad sequence or lone surrogate decodes to
 * U+FFFD, and conversion goes on. Wide text is read and written one code point per wchar_t.
 */
#include "WideText.h"

#include <type_traits>

namespace win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Wide units holding a surrogate or a value past U+10FFFF are replaced, so the UTF-8 and UTF-16
// writers only ever get valid scalar values.
char32_t Checked(char32_t c) { return (IsSurrogate(c) || c > 0x10FFFF) ? kReplacement : c; }

// Reads one code point at text[i] and advances i. A malformed sequence yields U+FFFD
// and skips its maximal valid prefix, as Unicode recommends, so one bad byte never
// swallows the well-formed characters after it.
char32_t NextFromUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int trail = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;
    // Leads from 0x80 to 0xC1, and from 0xF5 up, are never valid. They fall to the replacement and
    // use up one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // beyond U+10FFFF
    } else {
        return kReplacement;
    }
    for (int k = 0; k < trail; ++k) {
        if (i >= text.size())
            return kReplacement;
        const unsigned char b = byte(i);
        // Only the first trail byte has the narrowed range.
        const unsigned char lo = k == 0 ? low : 0x80;
        const unsigned char hi = k == 0 ? high : 0xBF;
        // i is not moved past the bad byte, so that byte is read again as a lead. For E2 82 41 the
        // result is U+FFFD, then 'A'.
        if (b < lo || b > hi)
            return kReplacement;
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    return c;
}

char32_t NextFromUtf16(std::u16string_view text, std::size_t& i)
{
    const char16_t unit = text[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            const char16_t low = text[i++];
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
        }
        // An unpaired high surrogate uses up only its own unit; the unit after it is read next.
        return kReplacement;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return kReplacement;
    return unit;
}

char32_t NextFromWide(std::wstring_view text, std::size_t& i)
{
    return Checked(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i++])));
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        // U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Writes each code point as one wchar_t, with no splitting into pairs.
void AppendWide(std::wstring& out, char32_t c) { out += static_cast<wchar_t>(c); }

template <class Out, class In, class Next, class Append>
Out Convert(In text, Next next, Append append)
{
    Out out;
    // The input's unit count is only a starting size; UTF-8 output can grow past it.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        append(out, next(text, i));
    return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return Convert<std::wstring>(text, NextFromUtf8, AppendWide); }
std::string WideToUtf8(std::wstring_view text) { return Convert<std::string>(text, NextFromWide, AppendUtf8); }
std::u16string Utf8ToUtf16(std::string_view text) { return Convert<std::u16string>(text, NextFromUtf8, AppendUtf16); }
std::string Utf16ToUtf8(std::u16string_view text) { return Convert<std::string>(text, NextFromUtf16, AppendUtf8); }
std::u16string WideToUtf16(std::wstring_view text) { return Convert<std::u16string>(text, NextFromWide, AppendUtf16); }
std::wstring Utf16ToWide(std::u16string_view text) { return Convert<std::wstring>(text, NextFromUtf16, AppendWide); }

}  // namespace win32
