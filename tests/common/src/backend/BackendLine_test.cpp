/*
 * Checks that each argument, empty ones too, is wrapped in double quotes and joined by single
 * spaces, and that a quote, CR, LF or NUL in any argument refuses the whole line without touching
 * the output.
 */
#include "BackendLine.h"

#include <gtest/gtest.h>

TEST(BackendLine, QuotesEachArgumentAndRefusesThoseThatCouldEndTheirQuotes)
{
    std::string line;
    EXPECT_TRUE(QuotedBackendLine({"a", "b c", ""}, line));
    EXPECT_EQ(line, "\"a\" \"b c\" \"\"");
    // The length is given explicitly so the NUL stays inside the string instead of ending it.
    for (const std::string& bad : {std::string("a\"b"), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        std::string kept = "untouched";
        EXPECT_FALSE(QuotedBackendLine({"ok", bad}, kept));
        EXPECT_EQ(kept, "untouched");
    }
}

TEST(BackendLine, KeepsALongArgumentWhole)
{
    const std::string path = "/" + std::string(299, 'p');
    std::string quoted;
    ASSERT_TRUE(QuoteBackendArgument(path, quoted));
    EXPECT_EQ(quoted, "\"" + path + "\"");
}
