#include "ScriptLineReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "MadeTextStream.h"

using namespace pagedriver;
using namespace std::string_literals;

namespace {

// Every line of the text, as read with that cap: its text, or "<too long>".
std::vector<std::string> ReadAll(std::istream& in, std::size_t cap)
{
    std::vector<std::string> lines;
    std::string text;
    for (ScriptLineRead read; (read = ReadScriptLine(in, text, cap)) != ScriptLineRead::End;)
        lines.push_back(read == ScriptLineRead::TooLong ? "<too long>" : text);
    return lines;
}

}  // namespace

// Lines are read in pieces: one as long as a piece, or a byte either side of it, comes
// back whole, and so does the last line without its line end.
TEST(ScriptLineReader, ReadsLinesWholeAcrossItsPieces)
{
    for (std::size_t length : {0ul, 1ul, 16382ul, 16383ul, 16384ul, 16385ul, 3 * 16384ul}) {
        SCOPED_TRACE(length);
        const std::string line(length, 'a');
        std::istringstream ended(line + "\nb\n");
        EXPECT_EQ(ReadAll(ended, kMaxScriptLineBytes), (std::vector<std::string>{line, "b"}));
        std::istringstream unended("b\n" + line);
        std::vector<std::string> lines{"b", line};
        if (length == 0)
            lines.pop_back();
        EXPECT_EQ(ReadAll(unended, kMaxScriptLineBytes), lines);
    }
    std::istringstream script("a\r\n\n\0b\n"s);
    const std::vector<std::string> expected{"a\r", "", "\0b"s};
    EXPECT_EQ(ReadAll(script, 100), expected);
}

// A line up to the cap is read; a longer one is passed over to its end and the next
// line is read as usual, whichever piece the cap falls in.
TEST(ScriptLineReader, ALineOverTheCapIsPassedOverToItsEnd)
{
    const struct {
        std::size_t cap;
        std::size_t length;
        bool read;
    } cases[] = {
        {10, 10, true},
        {10, 11, false},
        {10, 100000, false},
        {16383, 16383, true},
        {16383, 16384, false},
        {16384, 16384, true},
        {16384, 16385, false},
        {40000, 40000, true},
        {40000, 40001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cap) + " " + std::to_string(c.length));
        const std::string line(c.length, 'x');
        std::istringstream script("first\n" + line + "\nnext\n" + line);
        const std::string kept = c.read ? line : "<too long>";
        EXPECT_EQ(ReadAll(script, c.cap), (std::vector<std::string>{"first", kept, "next", kept}));
    }
}

// The cap the programs read with: 16 MiB.
TEST(ScriptLineReader, TheCapIsSixteenMebibytes)
{
    for (const std::size_t length : {kMaxScriptLineBytes, kMaxScriptLineBytes + 1}) {
        MadeTextStream script("", 'x', length, "\nz");
        std::string text;
        EXPECT_EQ(ReadScriptLine(script, text),
                  length == 16u * 1024 * 1024 ? ScriptLineRead::Line : ScriptLineRead::TooLong);
        EXPECT_EQ(text.size(), length == 16u * 1024 * 1024 ? length : 0u);
        EXPECT_EQ(ReadScriptLine(script, text), ScriptLineRead::Line);
        EXPECT_EQ(text, "z");
        EXPECT_EQ(ReadScriptLine(script, text), ScriptLineRead::End);
    }
}
