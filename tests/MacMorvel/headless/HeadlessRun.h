#pragma once
// The headless MacMorvel run as a program: a bundle in a temporary folder of its own
// (so params.txt beside it is the test's), the fake backend as its interpreter, a
// page-driver script in, its JSON lines out.

#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PageRun.h"
#include "TempFolder.h"

class MacMorvelBundle {
public:
    MacMorvelBundle()
    {
        std::filesystem::create_directories(Resources() + "/html");
        std::filesystem::create_directories(Resources() + "/scripts");
        std::ofstream(Root() + "/Info.json") << R"({"CFBundleVersion": "1.2.3"})";
        std::ofstream(Resources() + "/html/index.html") << "<html><title>Morvel page</title></html>";
        std::ofstream(Resources() + "/strings.json")
            << R"({"Alert_Version_Label": "Too old", "Alert_Version_Message": "Needs 10.5.8",
                  "Alert_Version_Button": "Quit", "Label_Startup": "Starting"})";
        SetModes("");
    }

    // A file or folder beside the bundle.
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    std::string Root() const { return m_folder.Path("MacMorvel.app"); }
    std::string Resources() const { return Root() + "/Resources"; }
    std::string ConsoleLog() const { return ReadWhole(Resources() + "/console.log"); }

    // The fake backend's mode words and canned replies (its README).
    void SetModes(const std::string& words) const { std::ofstream(Resources() + "/fake-modes") << words << "\n"; }
    void SetReply(const std::string& command, const std::string& text) const
    {
        std::filesystem::create_directories(Resources() + "/fake-replies");
        std::ofstream(Resources() + "/fake-replies/" + command + ".json", std::ios::binary) << text;
    }
    std::string Requests() const { return ReadWhole(Resources() + "/fake-requests.txt"); }

    PageRun Play(const std::string& script, std::vector<std::string> settings = {},
                 SignalOnCue* signal = nullptr) const
    {
        return ParsePageRun(RunProgram(Arguments(script, settings), Path(""), "/dev/null", "", signal));
    }

    // The program's arguments for the script (written beside the bundle) and the settings.
    std::vector<std::string> Arguments(const std::string& script, const std::vector<std::string>& settings = {}) const
    {
        const std::string scriptPath = Path("script.jsonl");
        std::ofstream(scriptPath, std::ios::binary) << script;
        std::vector<std::string> args{MACMORVEL_PROGRAM, "--bundle", Root(), "--script", scriptPath,
                                      "--set", std::string("interpreter=") + FAKE_BACKEND_PROGRAM};
        for (const std::string& setting : settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        return args;
    }

private:
    CTempFolder m_folder{"macmorvel"};
};

inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
