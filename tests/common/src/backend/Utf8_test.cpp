/*
 * Checks is_valid_utf8 on whole strings. Empty and well-formed text of one to four bytes per
 * character pass. A cut sequence, a lone continuation byte, overlong forms, surrogates, code
 * points past U+10FFFF, an impossible lead byte, or a lead byte followed by ASCII all fail.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

TEST(BackendUtf8, TellsWellFormedFromBroken)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "{\"a\":1}", true},
        {"two, three and four bytes", "é € 𝄞", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"cut character at the end", "a\xE2\x82", false},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"invalid lead", "\xFF", false},
        {"lead then ASCII", "\xC3(", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
}
