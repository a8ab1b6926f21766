#pragma once
// Script lines at the length cap and one byte past it, played end to end by a headless
// program: a line of the cap is acted on whole; a longer one is refused by its number,
// never reaches the program (nor its log), and the script goes on with the next line.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PageRun.h"
#include "ScriptLineReader.h"

template <class Program>
struct LongLineCase {
    const char* what;
    std::string head;  // the line up to its long text
    std::string tail;  // the line after it
    std::string next;  // a short line of the same kind, whose text is "next"
    // The texts the program acted on, in order.
    std::vector<std::string> (*acted)(const PageRun& run, const Program& program);
};

// Each case in a program of its own: play(program, script) runs it; log(program) is what
// the program logged.
template <class Program, std::size_t N>
void PlayLinesAtAndPastTheCap(const LongLineCase<Program> (&cases)[N],
                              const std::function<PageRun(Program&, const std::string&)>& play,
                              const std::function<std::string(const Program&)>& log)
{
    for (const LongLineCase<Program>& c : cases) {
        for (const bool over : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (over ? " past the cap" : " at the cap"));
            const std::size_t length = pagedriver::kMaxScriptLineBytes - c.head.size() - c.tail.size() + over;
            Program program;
            const PageRun run = play(program, c.head + std::string(length, 'x') + c.tail + "\n" + c.next + "\n");
            const std::vector<std::string> acted = c.acted(run, program);
            std::vector<std::string> lineErrors;
            for (const std::string& error : run.Texts("error"))
                if (error.compare(0, 5, "line ") == 0)
                    lineErrors.push_back(error);
            ASSERT_FALSE(acted.empty());
            EXPECT_EQ(acted.back(), "next");
            if (over) {
                EXPECT_EQ(run.exitCode, 2);
                EXPECT_EQ(lineErrors, std::vector<std::string>{"line 1: longer than 16777216 bytes"});
                EXPECT_EQ(acted.size(), 1u);
                EXPECT_EQ(log(program).find("xxxxxxxx"), std::string::npos) << "the line never reached it";
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.err;
                EXPECT_TRUE(lineErrors.empty());
                ASSERT_EQ(acted.size(), 2u);
                // Not printed when it fails: the text is 16 MiB.
                EXPECT_TRUE(acted[0] == std::string(length, 'x')) << acted[0].size() << " bytes acted on";
            }
        }
    }
}
