// A title, an alert and a commandLine argument in lines at the length cap and past it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HeadlessRun.h"
#include "LongScriptLines.h"

namespace {

std::vector<std::string> Shown(const PageRun& run, const char* kind, const char* member)
{
    std::vector<std::string> texts;
    for (const Json::Value& line : run.Of("ui", kind))
        texts.push_back(line[member].asString());
    return texts;
}

const LongLineCase<MacMorvelBundle> kCases[] = {
    {"title", R"({"event":"title","title":")", R"("})", R"({"event":"title","title":"next"})",
     [](const PageRun& run, const MacMorvelBundle&) {
         std::vector<std::string> titles = Shown(run, "title", "title");
         if (!titles.empty())
             titles.erase(titles.begin());  // the page's own
         return titles;
     }},
    {"alert", R"({"event":"alert","message":")", R"("})",
     R"({"event":"alert","message":"next"})" "\n" R"({"waitFor":"ui:sheet","where":{"message":"next"}})",
     [](const PageRun& run, const MacMorvelBundle&) { return Shown(run, "sheet", "message"); }},
    {"commandLine argument", R"({"call":"commandLine","args":[[")", R"("],"cb"]})",
     R"({"call":"commandLine","args":[["next"],"cb"]})",
     [](const PageRun&, const MacMorvelBundle& bundle) {
         // What the backend was asked. Each command runs on a thread of its own, so the
         // two may come in either order: "next" is put last.
         std::vector<std::string> asked;
         std::istringstream requests(bundle.Requests());
         bool next = false;
         for (std::string line; std::getline(requests, line);) {
             if (line == "\"next\"")
                 next = true;
             else if (line.size() > 2 && line.front() == '"')
                 asked.push_back(line.substr(1, line.size() - 2));
         }
         if (next)
             asked.push_back("next");
         return asked;
     }},
};

}  // namespace

TEST(HeadlessMacMorvelLongLines, ALineOfTheCapIsActedOnAndALongerOneRefusedByItsNumber)
{
    PlayLinesAtAndPastTheCap<MacMorvelBundle>(
        kCases, [](MacMorvelBundle& bundle, const std::string& script) { return bundle.Play(script); },
        [](const MacMorvelBundle& bundle) { return bundle.ConsoleLog(); });
}
