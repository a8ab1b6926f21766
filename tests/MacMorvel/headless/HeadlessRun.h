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

#include "RunProgram.h"
#include "TempFolder.h"

struct PageRun {
    int exitCode = -1;
    std::vector<Json::Value> lines;  // standard output, each line parsed
    std::string err;
    bool allJson = true;

    std::vector<Json::Value> Of(const std::string& key, const std::string& value) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : lines)
            if (line.isObject() && line[key].isString() && line[key].asString() == value)
                found.push_back(line);
        return found;
    }
    std::vector<std::string> Texts(const std::string& key) const
    {
        std::vector<std::string> found;
        for (const Json::Value& line : lines)
            if (line.isObject() && line[key].isString())
                found.push_back(line[key].asString());
        return found;
    }
    // The argument lists of the calls of that page function, in order.
    std::vector<Json::Value> ArgsOf(const std::string& function) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& line : Of("page", function))
            found.push_back(line["args"]);
        return found;
    }
};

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

    PageRun Play(const std::string& script, std::vector<std::string> settings = {}) const
    {
        const std::string scriptPath = Path("script.jsonl");
        std::ofstream(scriptPath, std::ios::binary) << script;
        std::vector<std::string> args{MACMORVEL_PROGRAM, "--bundle", Root(), "--script", scriptPath,
                                      "--set", std::string("interpreter=") + FAKE_BACKEND_PROGRAM};
        for (const std::string& setting : settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        return Parse(RunProgram(args, Path("")));
    }

    static PageRun Parse(const ProgramRun& program)
    {
        PageRun run;
        run.exitCode = program.exitCode;
        run.err = program.err;
        std::istringstream out(program.out);
        for (std::string line; std::getline(out, line);) {
            Json::Value value;
            std::istringstream in(line);
            if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr) || !value.isObject())
                run.allJson = false;
            run.lines.push_back(value);
        }
        return run;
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
