// An unknown message, a console message and a title in lines at the length cap and past it.

#include "LongScriptLines.h"
#include "WinkestrixFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case gives the head and tail that wrap the long value, a short line sent after it, and a
// reader that collects the values the program acted on.
const LongLineCase<WinkestrixFolder> kCases[] = {
    {"unknown message", R"({"call":"sendMessage","args":[")", R"("]})", R"({"call":"sendMessage","args":["next"]})",
     [](const PageRun& run, const WinkestrixFolder&) {
         // Refusals read "refused message NAME from browser 1". The reader keeps NAME only when
         // both ends match and fit inside the text.
         const std::string prefix = "refused message ";
         const std::string suffix = " from browser 1";
         std::vector<std::string> names;
         for (const std::string& error : run.Texts("error"))
             if (error.compare(0, prefix.size(), prefix) == 0 && error.size() >= prefix.size() + suffix.size() &&
                 error.compare(error.size() - suffix.size(), suffix.size(), suffix) == 0)
                 names.push_back(error.substr(prefix.size(), error.size() - prefix.size() - suffix.size()));
         return names;
     }},
    {"console message", R"({"event":"console","message":")", R"(","source":"s","line":1})",
     R"({"event":"console","message":"next","source":"s","line":1})",
     [](const PageRun&, const WinkestrixFolder& folder) {
         std::vector<std::string> messages;
         const std::string log = folder.ConsoleLog();
         // Each record starts with "Message: ", which is 9 characters, and its text runs to the
         // next CR LF.
         for (std::size_t at = log.find("Message: "); at != std::string::npos; at = log.find("Message: ", at + 1))
             messages.push_back(log.substr(at + 9, log.find("\r\n", at) - at - 9));
         return messages;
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
    // The shared helper is given a way to play a script in the folder and a way to read its debug
    // log.
    PlayLinesAtAndPastTheCap<WinkestrixFolder>(
        kCases, [](WinkestrixFolder& folder, const std::string& script) { return folder.Play(script); },
        [](const WinkestrixFolder& folder) { return folder.DebugLog(); });
}
