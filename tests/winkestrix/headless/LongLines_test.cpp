// Script lines at the length cap and past it, end to end: a line of the cap is acted on
// whole; a longer one is refused by its number, never reaches the program, and the
// script goes on with the next line.

#include "ScriptLineReader.h"
#include "WinkestrixFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LongLineCase {
    const char* what;
    std::string head;  // the line up to its long text
    std::string tail;  // the line after it
    std::string next;  // a short line of the same kind, whose text is "next"
    // The texts the program acted on, in order.
    std::vector<std::string> (*acted)(const PageRun& run, const WinkestrixFolder& folder);
};

// The texts between a prefix and a suffix, in order.
std::vector<std::string> Between(const std::vector<std::string>& texts, const std::string& prefix,
                                 const std::string& suffix)
{
    std::vector<std::string> found;
    for (const std::string& text : texts)
        if (text.size() >= prefix.size() + suffix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
    return found;
}

const LongLineCase kCases[] = {
    {"unknown message", R"({"call":"sendMessage","args":[")", R"("]})", R"({"call":"sendMessage","args":["next"]})",
     [](const PageRun& run, const WinkestrixFolder&) {
         return Between(run.Texts("error"), "refused message ", " from browser 1");
     }},
    {"console message", R"({"event":"console","message":")", R"(","source":"s","line":1})",
     R"({"event":"console","message":"next","source":"s","line":1})",
     [](const PageRun&, const WinkestrixFolder& folder) {
         std::vector<std::string> records;
         const std::string log = folder.ConsoleLog();
         for (std::size_t at = log.find("Message: "); at != std::string::npos; at = log.find("Message: ", at + 1))
             records.push_back(log.substr(at + 9, log.find("\r\n", at) - at - 9));
         return records;
     }},
    {"title", R"({"event":"title","title":")", R"("})", R"({"event":"title","title":"next"})",
     [](const PageRun& run, const WinkestrixFolder&) {
         std::vector<std::string> titles;
         for (const Json::Value& title : run.Of("ui", "title"))
             titles.push_back(title["title"].asString());
         return titles;
     }},
};

}  // namespace

TEST(WinkestrixLongLines, ALineOfTheCapIsActedOnAndALongerOneRefusedByItsNumber)
{
    for (const LongLineCase& c : kCases) {
        for (const bool over : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (over ? " past the cap" : " at the cap"));
            const std::size_t length = pagedriver::kMaxScriptLineBytes - c.head.size() - c.tail.size() + over;
            WinkestrixFolder folder;
            const PageRun run = folder.Play(c.head + std::string(length, 'x') + c.tail + "\n" + c.next + "\n");
            const std::vector<std::string> acted = c.acted(run, folder);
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
                EXPECT_EQ(folder.DebugLog().find("xxxxxxxx"), std::string::npos) << "the line never reached it";
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.err;
                EXPECT_TRUE(lineErrors.empty());
                ASSERT_EQ(acted.size(), 2u);
                EXPECT_TRUE(acted[0] == std::string(length, 'x')) << acted[0].size() << " bytes acted on";
            }
        }
    }
}
