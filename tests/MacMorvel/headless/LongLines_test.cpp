// Script lines at the length cap and past it, end to end: a line of the cap is acted on
// whole; a longer one is refused by its number, never reaches the program, and the
// script goes on with the next line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HeadlessRun.h"
#include "ScriptLineReader.h"

namespace {

struct LongLineCase {
    const char* what;
    std::string head;  // the line up to its long text
    std::string tail;  // the line after it
    std::string next;  // a short line of the same kind
    // The long text as the program acted on it; empty when it did not.
    std::string (*acted)(const PageRun& run, MacMorvelBundle& bundle);
};

const LongLineCase kCases[] = {
    {"title", R"({"event":"title","title":")", R"("})", R"({"event":"title","title":"next"})",
     [](const PageRun& run, MacMorvelBundle&) {
         const auto titles = run.Of("ui", "title");
         EXPECT_EQ(titles.empty() ? "" : titles.back()["title"].asString(), "next");
         return titles.size() == 3 ? titles[1]["title"].asString() : std::string();
     }},
    {"alert", R"({"event":"alert","message":")", R"("})",
     R"({"event":"alert","message":"next"})" "\n" R"({"waitFor":"ui:sheet","where":{"message":"next"}})",
     [](const PageRun& run, MacMorvelBundle&) {
         const auto sheets = run.Of("ui", "sheet");
         EXPECT_EQ(sheets.empty() ? "" : sheets.back()["message"].asString(), "next");
         return sheets.size() == 2 ? sheets[0]["message"].asString() : std::string();
     }},
    {"commandLine argument", R"({"call":"commandLine","args":[[")", R"("],"cb"]})",
     R"({"call":"commandLine","args":[["next"],"cb"]})",
     [](const PageRun&, MacMorvelBundle& bundle) {
         // The backend is asked for each command line the program acted on; each runs on
         // a thread of its own, in either order.
         std::istringstream requests(bundle.Requests());
         std::string acted;
         bool next = false;
         for (std::string line; std::getline(requests, line);) {
             next = next || line == "\"next\"";
             if (line.size() > 2 && line.front() == '"' && line != "\"next\"")
                 acted = line.substr(1, line.size() - 2);
         }
         EXPECT_TRUE(next);
         return acted;
     }},
};

}  // namespace

TEST(HeadlessMacMorvelLongLines, ALineOfTheCapIsActedOnAndALongerOneRefusedByItsNumber)
{
    for (const LongLineCase& c : kCases) {
        for (const bool over : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (over ? " past the cap" : " at the cap"));
            const std::size_t length = pagedriver::kMaxScriptLineBytes - c.head.size() - c.tail.size() + over;
            MacMorvelBundle bundle;
            const PageRun run = bundle.Play(c.head + std::string(length, 'x') + c.tail + "\n" + c.next + "\n");
            const std::string acted = c.acted(run, bundle);
            if (over) {
                EXPECT_EQ(run.exitCode, 2);
                EXPECT_EQ(run.Texts("error"), std::vector<std::string>{"line 1: longer than 16777216 bytes"});
                EXPECT_TRUE(acted.empty()) << acted.size() << " bytes acted on";
                EXPECT_EQ(bundle.ConsoleLog().find("xxxxxxxx"), std::string::npos) << "the line never reached it";
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.err;
                EXPECT_TRUE(run.Texts("error").empty());
                EXPECT_TRUE(acted == std::string(length, 'x')) << acted.size() << " bytes acted on";
            }
        }
    }
}
