/*
 * Tests Windows command-line text handling. JoinCommandLine quotes arguments where needed and
 * joins them, SplitCommandLine splits by the Windows rules, and a join followed by a split must
 * give back the same list. Backslashes are literal unless a quote follows them. Then each pair
 * becomes one backslash, and an odd backslash left over escapes the quote.
 */
#include "CommandLineText.h"

#include <gtest/gtest.h>

using namespace win32;

namespace {

using Argv = std::vector<std::wstring>;

// Covers embedded and lone quotes, empty arguments, tabs, spaces and trailing backslashes, the
// cases where quoting is easiest to get wrong.
TEST(CommandLineText, QuotedArgumentsComeBackUnchanged)
{
    const Argv cases[] = {
        {L"prog", L"plain", L"--switch=value"},
        {L"C:\\Program Files\\winkestrix.exe", L"a b", L"\ttab"},
        {L"prog", L"say \"hi\"", L"\"", L"\"\""},
        {L"prog", L"trailing\\", L"C:\\dir with space\\", L"\\\\server\\share\\"},
        {L"prog", L"a\\\"b", L"\\\\\"", L"back\\slash"},
        {L"prog", L"", L"after empty", L""},
        {L"prog", L"--page-script=/tmp/a \"b\" \\c\\"},
    };
    for (const auto& argv : cases) {
        const std::wstring line = JoinCommandLine(argv);
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_EQ(SplitCommandLine(line), argv);
    }
}

// In `a\\\"b` the three backslashes before the quote give one backslash plus a literal quote, so
// the result is `a\"b`. In `a\\\\"b c"` the four give two backslashes and the quote opens a quoted
// run, so the result is `a\\b c`. An unclosed quote runs to the end of the line. Runs of spaces
// and tabs separate arguments, and an empty line gives no arguments.
TEST(CommandLineText, SplitsByTheWindowsRules)
{
    struct Case {
        std::wstring line;
        Argv argv;
    };
    const Case cases[] = {
        {L"p \"a b c\" d e", {L"p", L"a b c", L"d", L"e"}},
        {L"p \"ab\\\"c\" \"\\\\\" d", {L"p", L"ab\"c", L"\\", L"d"}},
        {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
        {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
        {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
        {L"\"C:\\a dir\\prog.exe\"  x", {L"C:\\a dir\\prog.exe", L"x"}},
        {L"  p\t x  ", {L"p", L"x"}},
        {L"p \"unclosed arg", {L"p", L"unclosed arg"}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(SplitCommandLine(c.line), c.argv);
    }
}

// Quotes are added only for empty text, whitespace or a quote. Inside quotes, trailing backslashes
// are doubled so they do not escape the closing quote, so "a b\" becomes "a b\\" in quotes.
TEST(CommandLineText, OnlyArgumentsThatNeedItAreQuoted)
{
    EXPECT_EQ(QuoteCommandLineArgument(L"plain"), L"plain");
    EXPECT_EQ(QuoteCommandLineArgument(L"a\\b"), L"a\\b");
    EXPECT_EQ(QuoteCommandLineArgument(L""), L"\"\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"a b\\"), L"\"a b\\\\\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"x\"y"), L"\"x\\\"y\"");
}

}  // namespace
