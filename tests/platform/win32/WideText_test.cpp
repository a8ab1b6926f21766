/*
 * Tests the conversions among UTF-8, UTF-16 and wide strings, where one wide character holds a
 * whole code point, even one above U+FFFF. Well-formed text must convert every way and back
 * unchanged. Malformed input of each kind becomes U+FFFD, while the well-formed text around it
 * survives.
 */
#include "WideText.h"

#include <gtest/gtest.h>

using namespace win32;

namespace {

struct WellFormed {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::wstring wide;
};

const WellFormed kWellFormed[] = {
    {"ascii", "Morvel 4", u"Morvel 4", L"Morvel 4"},
    {"two bytes", "caf\xC3\xA9", u"caf\u00E9", L"caf\u00E9"},
    {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5", L"\u20AC 5"},
    // Above U+FFFF: four UTF-8 bytes, a surrogate pair, one wide character.
    {"four bytes", "\xF0\x9D\x84\x9E", u"\U0001D11E", std::wstring(1, wchar_t(0x1D11E))},
    {"empty", "", u"", L""},
    {"nul inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3)},
};

TEST(WideText, WellFormedTextConvertsEveryWay)
{
    for (const auto& c : kWellFormed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(WideToUtf16(c.wide), c.utf16);
        EXPECT_EQ(Utf16ToWide(c.utf16), c.wide);
    }
}

struct BadUtf8 {
    const char* name;
    std::string utf8;
    std::wstring wide;  // what it becomes; the well-formed neighbours survive
};

// A sequence that is cut short becomes a single U+FFFD. Bytes that cannot be part of any valid
// sequence become one U+FFFD each, as the overlong, surrogate and out-of-range cases show with
// two, three and four.
const BadUtf8 kBadUtf8[] = {
    {"stray continuation", "a\x80z", L"a\uFFFDz"},
    {"lead cut off at the end", "a\xC3", L"a\uFFFD"},
    {"lead before ascii", "\xE2\x82z", L"\uFFFDz"},
    {"overlong slash", "\xC0\xAF/", L"\uFFFD\uFFFD/"},
    {"encoded surrogate", "\xED\xA0\x80x", L"\uFFFD\uFFFD\uFFFDx"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"invalid byte", "\xFF\xFE", L"\uFFFD\uFFFD"},
    {"cut four-byte then text", "\xF0\x9D\x84" "ok", L"\uFFFDok"},
};

TEST(WideText, MalformedUtf8BecomesReplacementCharacters)
{
    for (const auto& c : kBadUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        // The UTF-16 result must equal the wide result converted, so both targets replace in the
        // same places.
        EXPECT_EQ(Utf8ToUtf16(c.utf8), WideToUtf16(c.wide));
    }
}

TEST(WideText, LoneSurrogatesBecomeReplacementCharacters)
{
    const std::u16string loneHigh = {u'a', char16_t(0xD834), u'b'};
    const std::u16string loneLow = {char16_t(0xDD1E), u'c'};
    const std::u16string highAtEnd = {u'd', char16_t(0xD834)};
    // A high surrogate with no low one after it, or a low one alone, becomes U+FFFD, and the next
    // character still converts; in UTF-8 that replacement is the three bytes EF BF BD.
    EXPECT_EQ(Utf16ToUtf8(loneHigh), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16ToWide(loneLow), L"\uFFFDc");
    EXPECT_EQ(Utf16ToWide(highAtEnd), L"d\uFFFD");

    // A wide character that is a surrogate value or lies beyond Unicode.
    const std::wstring wide = {wchar_t(0xD800), L'e', wchar_t(0x110000)};
    EXPECT_EQ(WideToUtf8(wide), "\xEF\xBF\xBD" "e\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf16(wide), u"\uFFFDe\uFFFD");
}

TEST(WideText, LongTextIsConvertedWhole)
{
    std::string utf8;
    for (int i = 0; i < 40000; ++i)
        utf8 += "\xE2\x82\xAC\xF0\x9D\x84\x9E";  // a 3- and a 4-byte character
    const std::wstring wide = Utf8ToWide(utf8);
    // 40000 pairs give 80000 wide characters but 120000 UTF-16 units, since the four-byte
    // character needs a surrogate pair.
    ASSERT_EQ(wide.size(), 80000u);
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8).size(), 120000u);
}

}  // namespace
