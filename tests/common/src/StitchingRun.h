#pragma once
// One stitch by any of the four programs, run as itself, with a params.txt of the
// test's beside it: what it gave back.

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacMorvel/headless/HeadlessRun.h"
#include "RunProgram.h"
#include "StitchingPrograms.h"
#include "TempFolder.h"
#include "winkestrix/headless/PageCommandsRun.h"

// What a program gave back: a terminal program's status and texts, a shell's final
// stitch answer ([percent, done, picture, thumbnail, error, warning]) and its log.
struct StitchRun {
    int exitCode = -1;
    bool endedBySignal = false;
    std::string out, err;
    Json::Value answer;
    int finalAnswers = 0;  // a shell's answers that say it finished
    std::string console;
};

inline int FinalAnswers(const std::vector<Json::Value>& answers)
{
    int count = 0;
    for (const Json::Value& answer : answers)
        count += answer.isArray() && answer.size() > 1 && answer[1].asBool() ? 1 : 0;
    return count;
}

inline std::string CopyBeside(const std::string& file, const CTempFolder& folder)
{
    const std::string copy = folder.Path(std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, copy);
    return copy;
}

// Runs the program on the scans with `params` as the params.txt beside it, until its
// final answer (a shell's), and gives it the signal when one is given.
inline StitchRun Stitch(Program program, const std::vector<std::string>& scans, const std::string& params,
                        SignalOnCue* signal = nullptr)
{
    StitchRun run;
    switch (program) {
    case Program::MorvStitch:
    case Program::Panorell: {
        const bool panorell = program == Program::Panorell;
        CTempFolder app;
        std::vector<std::string> args{CopyBeside(panorell ? PANORELL_PROGRAM : MORVSTITCH_PROGRAM, app)};
        if (panorell) {
            CopyBeside((std::filesystem::path(PANORELL_PROGRAM).parent_path() / "Display.strings.json").string(), app);
            args.push_back("--overwrite");
        }
        args.insert(args.end(), scans.begin(), scans.end());
        std::ofstream(app.Path("params.txt")) << params;
        const ProgramRun ran = RunProgram(args, app.path().string(), "/dev/null", "", signal);
        run.exitCode = ran.exitCode;
        run.endedBySignal = ran.endedBySignal;
        run.out = ran.out;
        run.err = ran.err;
        return run;
    }
    case Program::MacMorvel: {
        const MacMorvelBundle bundle;
        std::ofstream(bundle.Path("params.txt")) << params;
        const PageRun page = bundle.Play(Send("morvstitch", MacPagePaths(scans)) +
                                             R"({"waitFor":"morvStitchCallback","count":1,"timeout":300,)"
                                             R"("where":{"1":true}})" "\n",
                                         {}, signal);
        run.exitCode = page.exitCode;
        run.endedBySignal = page.endedBySignal;
        run.err = page.err;
        const std::vector<Json::Value> answers = page.ArgsOf("morvStitchCallback");
        if (!answers.empty())
            run.answer = answers.back();
        run.finalAnswers = FinalAnswers(answers);
        run.console = bundle.ConsoleLog();
        return run;
    }
    case Program::Winkestrix: {
        WinkestrixFolder folder;
        std::ofstream(folder.backend.program_folder() + "/params.txt") << params;
        const PageRun page = folder.Play(Listen("morvstitch") + Send("morvstitch", Strings(scans)) +
                                             Wait("morvstitch", 1, R"({"1":{"1":true}})"),
                                         {}, signal);
        run.exitCode = page.exitCode;
        run.endedBySignal = page.endedBySignal;
        run.err = page.err;
        const std::vector<Json::Value> replies = Replies(page, "morvstitch");
        if (!replies.empty())
            run.answer = replies.back();
        run.finalAnswers = FinalAnswers(replies);
        return run;
    }
    }
    return run;
}

