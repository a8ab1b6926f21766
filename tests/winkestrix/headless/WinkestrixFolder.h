#pragma once
// The headless Windows program end to end: a program folder in a temporary folder (the
// program, its page, the fake backend as its Python), a home and a working directory
// of its own, a page-driver script, and what the program wrote.

#include "PageRun.h"
#include "fakebackend/FakeBackendFolder.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class WinkestrixFolder {
public:
    static constexpr const char* kPage =
        "<html><head><title>Test page</title></head><body><b>Morvel</b> &amp; scans</body></html>";

    WinkestrixFolder()
    {
        std::filesystem::copy_file(WINKESTRIX_PROGRAM, Program());
        std::filesystem::create_directories(backend.resource_folder() + "/html");
        std::ofstream(backend.resource_folder() + "/html/index.html") << kPage;
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(WorkingDirectory());
    }

    std::string Program() const { return backend.program_folder() + "/winkestrix"; }
    std::string Page() const { return backend.resource_folder() + "/html/index.html"; }
    std::string Home() const { return backend.path("home"); }
    std::string WorkingDirectory() const { return backend.path("work"); }
    std::string DebugLog() const { return ReadWhole(backend.resource_folder() + "/debug.log"); }
    std::string ConsoleLog() const { return ReadWhole(WorkingDirectory() + "/console.log"); }

    // Runs the program with the script (and the switches), HOME set to its own home.
    PageRun Play(const std::string& script, std::vector<std::string> switches = {}, SignalOnCue* signal = nullptr)
    {
        return Run(ScriptArguments(script, std::move(switches)), signal);
    }

    PageRun Run(const std::vector<std::string>& args, SignalOnCue* signal = nullptr)
    {
        const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", Home().c_str(), 1);
        const ProgramRun program = RunAsIs(args, signal);
        setenv("HOME", savedHome.c_str(), 1);
        return ParsePageRun(program);
    }

    // The program's arguments for the script (written beside it) and the switches.
    std::vector<std::string> ScriptArguments(const std::string& script, std::vector<std::string> switches) const
    {
        const std::string scriptPath = backend.path("script.jsonl");
        std::ofstream(scriptPath, std::ios::binary) << script;
        std::vector<std::string> args{Program(), "--page-script=" + scriptPath};
        args.insert(args.end(), switches.begin(), switches.end());
        return args;
    }

    // Runs the program with HOME as it stands.
    ProgramRun RunAsIs(const std::vector<std::string>& args, SignalOnCue* signal = nullptr) const
    {
        return RunProgram(args, backend.path(""), "/dev/null", WorkingDirectory(), signal);
    }

    FakeBackendFolder backend{FakeLayout::Win};
};

// Script lines, one a line.
inline std::string Script(std::initializer_list<const char*> lines)
{
    std::string script;
    for (const char* line : lines)
        script += std::string(line) + "\n";
    return script;
}
