// Every program started with standard input, output or error closed, as a launcher, a
// cron job or `>&- 2>&-` may start it: it does what it does with them open, and what
// it would have shown lands in none of the files it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RecordingHttpServer.h"
#include "ScanSet.h"
#include "WaitUntil.h"
#include "common/src/StitchingRun.h"
#include "fakebackend/FakeBackendFolder.h"
#include "utilities/updater/CardMedia.h"

namespace {

// How a run ended and what it wrote: each file's bytes by its name.
struct Outcome {
    int exitCode = -1;
    std::map<std::string, std::string> written;

    bool operator==(const Outcome& other) const { return exitCode == other.exitCode && written == other.written; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << "exit " << outcome.exitCode << ";";
    for (const auto& [name, bytes] : outcome.written)
        out << " " << name << " (" << bytes.size() << " bytes)";
    return out;
}

// The text with each occurrence of `path` (a test's own folder) as `mark`.
std::string Marked(std::string text, const std::string& path, const std::string& mark)
{
    for (std::size_t at; (at = text.find(path)) != std::string::npos;)
        text.replace(at, path.size(), mark);
    return text;
}

std::vector<std::string> SmallScans(const std::string& folder)
{
    scangen::ScanSetOptions options;
    options.pieces = 2;
    options.pieceRows = 200;
    options.pieceCols = 260;
    return scangen::MakeScanSet(folder, options).PiecePaths();
}

// A stitch: the status, and the picture beside the scans.
Outcome StitchBy(Program program)
{
    CTempFolder folder;
    const std::vector<std::string> scans = SmallScans(folder.Path("scans"));
    const std::map<std::string, std::string> before = Contents(folder.Path("scans"));
    const StitchRun run = Stitch(program, scans, "");
    Outcome outcome{run.exitCode, Contents(folder.Path("scans"))};
    for (const auto& [name, bytes] : before)
        outcome.written.erase(name);
    return outcome;
}

// The card's update: the status, the media as it is after and the SetFile tool's calls.
Outcome UpdateACard()
{
    CardMedia media;
    media.Volume("NO NAME", {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/a.dll", "autorun.aru"});
    const ProgramRun run = media.Run();
    Outcome outcome{run.exitCode, Contents(media.MediaRoot())};
    outcome.written["(SetFile calls)"] = Marked(media.SetFileCalls(), media.Root().string(), "ROOT");
    return outcome;
}

// The launcher: the status, and what the main program it started was given.
Outcome Launch()
{
    CTempFolder root("launcher");
    fs::copy_file(LAUNCHER_PROGRAM, root.Path("WinMorvel"));
    fs::create_directories(root.path() / "WinKestrix" / "resource");
    fs::copy_file(FAKE_MAIN_PROGRAM, root.path() / "WinKestrix" / "winkestrix.exe");
    const ProgramRun run = RunProgram({root.Path("WinMorvel")}, root.path().string());
    const std::string record = root.Path("WinKestrix/started.txt");
    WaitUntil([&] { return fs::exists(record); }, std::chrono::seconds(20));
    return {run.exitCode, {{"started.txt", Marked(ReadWhole(record), root.path().string(), "ROOT")}}};
}

// A login and one picture's upload: the status, and every request the server got.
Outcome Upload()
{
    // One for every run: a server's start takes longer than the upload.
    static const CRecordingHttpServer server(R"({"routes":{"/me":[{"status":200,"body":"{\"name\":\"Ann\"}"}],)"
                                             R"("/me/photos":[{"status":200}]}})");
    const std::size_t earlier = server.Requests().size();
    CTempFolder folder("facebookupload");
    const std::string picture = folder.Path("page.png");
    fs::copy_file(std::string(MORVEL_TEST_DATA_DIR) + "/png/rgb5x4.png", picture);
    const std::string navigations = folder.Path("navigations.jsonl");
    std::ofstream(navigations) << R"({"event":"login.serverRedirect","url":")" << server.BaseAddress()
                               << R"(/connect/login_success.html#access_token=EAAB-closed&expires_in=5"})" << "\n";
    const ProgramRun run = RunProgram({FACEBOOK_UPLOAD_PROGRAM, "--navigations", navigations,
                                       "--set", "facebookWebBase=" + server.BaseAddress(),
                                       "--set", "facebookMobileBase=" + server.BaseAddress(),
                                       "--set", "facebookGraphBase=" + server.BaseAddress(), picture},
                                      folder.path().string());
    Outcome outcome{run.exitCode, {}};
    const std::vector<RecordedRequest> requests = server.Requests();
    for (std::size_t i = earlier; i < requests.size(); ++i)
        outcome.written[requests[i].method + " " + requests[i].target] += requests[i].body;
    return outcome;
}

// Exchanges with the backend: the status, and what the backend was sent.
Outcome CallTheBackend()
{
    FakeBackendFolder folder(FakeLayout::Mac);
    const ProgramRun run = RunProgram({BACKENDCALL_PROGRAM, "--form", "mac", "--folder", folder.resource_folder(),
                                       "--interpreter", FakeBackendProgram(), "--as", "json", "hello", "echo one"},
                                      folder.path(""));
    return {run.exitCode, {{"fake-requests.txt", folder.requests()}}};
}

// Sample scans: the status, and the files made.
Outcome MakeScans()
{
    CTempFolder folder;
    const ProgramRun run =
        RunProgram({MAKESCANS_PROGRAM, folder.Path("scans"), "--pieces", "2", "--size", "200x150"}, folder.Path(""));
    return {run.exitCode, Contents(folder.Path("scans"))};
}

struct ProgramCase {
    const char* name;
    std::function<Outcome()> run;
};

const ProgramCase kPrograms[] = {
    {"morvstitch", [] { return StitchBy(Program::MorvStitch); }},
    {"panorell", [] { return StitchBy(Program::Panorell); }},
    {"MacMorvel", [] { return StitchBy(Program::MacMorvel); }},
    {"winkestrix", [] { return StitchBy(Program::Winkestrix); }},
    {"updater", UpdateACard},
    {"WinMorvel", Launch},
    {"FacebookUpload", Upload},
    {"backendcall", CallTheBackend},
    {"makescans", MakeScans},
};

std::string Described(const std::set<int>& streams)
{
    static const char* const kNames[] = {"stdin", "stdout", "stderr"};
    std::string text;
    for (const int stream : streams)
        text += std::string(text.empty() ? "" : " and ") + kNames[stream];
    return text + " closed";
}

}  // namespace

class ClosedStreamsAtStart : public testing::TestWithParam<ProgramCase> {};

TEST_P(ClosedStreamsAtStart, TheProgramDoesAsWithItsStreamsOpenAndWritesNoneOfThemIntoItsFiles)
{
    const Outcome open = GetParam().run();
    ASSERT_EQ(open.exitCode, 0) << open;
    ASSERT_FALSE(open.written.empty());
    const std::set<int> closings[] = {{STDIN_FILENO},
                                      {STDOUT_FILENO},
                                      {STDERR_FILENO},
                                      {STDOUT_FILENO, STDERR_FILENO},
                                      {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
    for (const std::set<int>& closed : closings) {
        SCOPED_TRACE(Described(closed));
        const CClosedStreams closing(closed);
        EXPECT_EQ(GetParam().run(), open);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ClosedStreamsAtStart, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });
