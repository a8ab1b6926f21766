/*
 * Checks that a CefString built from UTF-8, UTF-16 or wide text holds UTF-16 and can give back
 * each of the three encodings. It also checks that malformed input becomes replacement characters
 * rather than being dropped or cutting the string short. Each table case gives one text in all
 * three encodings. The first test builds a string from every form of each case and compares every
 * conversion and the length against that case.
 */
#include "CefString.h"

#include <gtest/gtest.h>

using namespace cef;

namespace {

// Each text as UTF-8, UTF-16 and wide, as the string gives them back.
struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::wstring wide;
};

const Case kCases[] = {
    {"ascii", "sendMessage", u"sendMessage", L"sendMessage"},
    {"e acute", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", L"\u00E9t\u00E9"},
    {"euro", "\xE2\x82\xAC", u"\u20AC", L"\u20AC"},
    {"beyond the basic plane", "\xF0\x9D\x84\x9E!", u"\U0001D11E!", std::wstring{wchar_t(0x1D11E), L'!'}},
};

TEST(CefString, HoldsUtf16AndConvertsToAndFromUtf8AndWide)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const CefString& made : {CefString(c.utf8), CefString(c.utf16), CefString(c.wide)}) {
            EXPECT_EQ(made.ToString16(), c.utf16);
            EXPECT_EQ(made.ToString(), c.utf8);
            EXPECT_EQ(made.ToWString(), c.wide);
            EXPECT_EQ(made.length(), c.utf16.size());
        }
    }
    // U+1D11E lies outside the basic plane, so it needs a surrogate pair and the length counts two
    // units, not one.
    EXPECT_EQ(CefString("\xF0\x9D\x84\x9E").length(), 2u) << "two UTF-16 units";
}

TEST(CefString, MalformedInputIsReplacedNotCut)
{
    // 0xFF can never start a UTF-8 sequence, and the trailing 0xC3 is a lead byte with nothing
    // after it. Each becomes one U+FFFD, and the 'b' between them survives.
    EXPECT_EQ(CefString("a\xFF" "b\xC3").ToString16(), u"a\uFFFDb\uFFFD");
    const std::u16string loneSurrogate = {u'x', char16_t(0xDC00), u'y'};
    EXPECT_EQ(CefString(loneSurrogate).ToString(), "x\xEF\xBF\xBDy");
    EXPECT_EQ(CefString(loneSurrogate).ToWString(), L"x\uFFFDy");
    // 0xD801 is a high surrogate with no partner, and 0x7FFFFFFF is past the last Unicode code
    // point, so each turns into one U+FFFD.
    const std::wstring badWide = {L'p', wchar_t(0xD801), wchar_t(0x7FFFFFFF)};
    EXPECT_EQ(CefString(badWide).ToString16(), u"p\uFFFD\uFFFD");
    // A null char pointer yields an empty string rather than being read.
    EXPECT_TRUE(CefString(static_cast<const char*>(nullptr)).empty());
}

}  // namespace
