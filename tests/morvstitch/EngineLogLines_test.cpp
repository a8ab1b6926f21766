// The engine's log (log.txt in the results folder) shared by several stitches at once:
// each keeps its lines whole, and none overwrites another's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "RunProgram.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Each run's scans in a folder of its own, named at a length of its own, so that runs
// that overwrote each other's bytes would show.
std::string ScanFolder(const std::string& base, int run) { return base + std::string(1 + 3 * run, 'x'); }

// A line as any run would write it: its time stamp and start time as zeros, the
// run's own scan folder named alike.
std::string Normalised(std::string line, const std::string& base)
{
    if (line.rfind("Start time: ", 0) == 0)
        return "Start time: ...";
    for (size_t at = line.find(base); at != std::string::npos; at = line.find(base, at + 1)) {
        const size_t from = at + base.size();
        const size_t end = line.find_first_not_of('x', from);
        line.replace(from, (end == std::string::npos ? line.size() : end) - from, "N");
    }
    if (line.size() >= 11 && line[0] == '[' && line.compare(9, 2, "] ") == 0)
        line.replace(0, 9, "[00:00:00");
    return line;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(MorvStitchEngineLog, StitchesSharingOneLogKeepEveryLineWhole)
{
    constexpr int kStitches = 4;
    CTempFolder app, work;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(MORVSTITCH_PROGRAM, program);
    const std::string scanFolders = work.Path("scans");
    scangen::ScanSetOptions options;
    options.pieces = 3;
    options.seed = 5;
    const scangen::ScanSet set = scangen::MakeScanSet(ScanFolder(scanFolders, 0), options);
    for (int i = 1; i < kStitches; ++i)
        fs::copy(ScanFolder(scanFolders, 0), ScanFolder(scanFolders, i));
    const auto useResults = [&](const std::string& folder) {
        std::ofstream(app.Path("params.txt")) << "logType 1\nthreads 1\nresultsDir " << folder << "\n";
    };
    const auto stitch = [&](int i) {
        std::vector<std::string> args{program};
        for (const std::string& scan : set.PiecePaths())
            args.push_back(ScanFolder(scanFolders, i) + "/" + fs::path(scan).filename().string());
        const std::string own = work.Path("run" + std::to_string(i));
        fs::create_directories(own);
        return RunProgram(args, own);
    };

    // One stitch alone: every line the log may hold.
    useResults(work.Path("alone"));
    const ProgramRun alone = stitch(0);
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    std::set<std::string> known;
    for (const std::string& line : LinesOf(ReadWhole(work.Path("alone") + "\\results\\log.txt")))
        known.insert(Normalised(line, scanFolders));
    ASSERT_TRUE(known.count("[00:00:00] [ Rendering result ]")) << "no stitch was logged";

    // Then all at once into one log. Each run empties the log as it starts, so an
    // earlier run's first lines may be gone; what stays must be lines whole.
    useResults(work.Path("shared"));
    std::vector<ProgramRun> runs(kStitches);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStitches; ++i)
        threads.emplace_back([&, i] { runs[i] = stitch(i); });
    for (std::thread& thread : threads)
        thread.join();
    for (const ProgramRun& run : runs)
        ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string log = ReadWhole(work.Path("shared") + "\\results\\log.txt");
    EXPECT_EQ(log.find('\0'), std::string::npos) << "a run wrote past another's end, leaving zeros";
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    size_t torn = 0;
    std::string first;
    for (const std::string& line : LinesOf(log))
        if (!known.count(Normalised(line, scanFolders)) && torn++ == 0)
            first = line.substr(0, 200);
    EXPECT_EQ(torn, 0u) << "lines not whole, the first: " << first;
}

}  // namespace
