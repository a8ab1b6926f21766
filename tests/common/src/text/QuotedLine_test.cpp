/*
 * QuotedLine must return the text unchanged unless it holds a newline, carriage return or other
 * control byte except tab. Otherwise the whole text becomes $'...', with quote, backslash, \n, \r
 * and \t escaped, other control bytes written as \xNN, and high bytes left raw.
 */
#include "QuotedLine.h"

#include <gtest/gtest.h>

namespace {

TEST(QuotedLine, OnlyTextsThatWouldBreakTheLineAreQuoted)
{
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"/media/CARD", "/media/CARD"},
        {"", ""},
        {"tab\tand 'quote' \\ stay", "tab\tand 'quote' \\ stay"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\nb", "$'a\\nb'"},
        {"cr\r", "$'cr\\r'"},
        {"it's\n", "$'it\\'s\\n'"},
        {"back\\slash\n", "$'back\\\\slash\\n'"},
        {"tab\t\n", "$'tab\\t\\n'"},
        {std::string("nul\0byte", 8), "$'nul\\x00byte'"},
        {"bell\x07 del\x7f esc\x1b", "$'bell\\x07 del\\x7f esc\\x1b'"},
        {"caf\xC3\xA9\n", "$'caf\xC3\xA9\\n'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedLine(c.text), c.written) << c.text;
}

}  // namespace
