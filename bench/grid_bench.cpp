// Grids of many scans through the driver: 49, 100 and 196 scans of 1.5 megapixels of a
// landscape (its sky, a few rows of scans, has no detail to join them by), on 2 threads
// and on every core (0). Reports each
// stage's seconds, the layout's judgement among them and its share of the run, and the
// peak resident memory; the label gives the warning that names any scan left out. The
// judgement's cost should grow with the overlaps, and the whole run about as the scans do.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MorvStitch.h"
#include "PeakResident.h"
#include "ScanSet.h"

namespace {

namespace fs = std::filesystem;

// One set a size, made on first use and kept for the other thread counts. Each is drawn
// in a child process, so that none of the memory the drawing takes counts in the peak
// of the stitches after it.
class GridSets {
public:
    ~GridSets()
    {
        for (const auto& set : m_sets)
            fs::remove_all(set.second.folder);
    }
    const std::vector<std::string>& Of(int scans)
    {
        Set& set = m_sets[scans];
        if (set.folder.empty()) {
            char pattern[] = "/tmp/morvel_grid_bench_XXXXXX";
            set.folder = mkdtemp(pattern);
            const pid_t child = fork();
            if (child == 0) {
                scangen::ScanSetOptions options;
                options.pieces = scans;
                options.layout = scangen::Layout::Grid;
                options.pieceCols = 1414, options.pieceRows = 1060;
                options.scene = scangen::SceneKind::Landscape;
                options.seed = 11;
                scangen::MakeScanSet(set.folder, options);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            for (const auto& entry : fs::directory_iterator(set.folder))
                if (entry.path().filename().string().rfind("scan_", 0) == 0)
                    set.scans.push_back(entry.path().string());
            std::sort(set.scans.begin(), set.scans.end());
        }
        return set.scans;
    }

private:
    struct Set {
        std::string folder;
        std::vector<std::string> scans;
    };
    std::map<int, Set> m_sets;
};

GridSets& Sets()
{
    static GridSets sets;
    return sets;
}

// Stitches the scans on range(1) threads and reports each stage's seconds.
void StitchGrid(benchmark::State& state, const std::vector<std::string>& set)
{
    StitchStageTimes times;
    double peak = 0;
    std::string warning;
    for (auto _ : state) {
        MorvStitch driver;
        driver.SetAppDirectory(std::string(MORVEL_SOURCE_DIR) + "/morvstitch/morvstitch");
        driver.m_threads = static_cast<int>(state.range(1));
        for (const std::string& path : set)
            driver.AddImage(path);
        std::string error;
        ResetPeakResident();
        if (!driver.ManageStitching(error, warning) || !error.empty())
            state.SkipWithError(("stitch failed: " + error).c_str());
        peak = PeakResidentMegabytes();
        times = driver.m_stageTimes;
    }
    const double whole = times.matching + times.adjustment + times.rendering + times.writing;
    state.counters["match_s"] = times.matching;
    state.counters["adjust_s"] = times.adjustment;
    state.counters["judge_s"] = times.judgement;
    state.counters["judge_share"] = whole > 0 ? times.judgement / whole : 0;
    state.counters["render_s"] = times.rendering + times.writing;
    state.counters["peak_MB"] = peak;
    // A scan left out is named in the warning.
    if (!warning.empty())
        state.SetLabel(warning.substr(0, 120));
}
void BM_Grid(benchmark::State& state) { StitchGrid(state, Sets().Of(static_cast<int>(state.range(0)))); }

// The scans (scan_*.jpg) of the folders in GRID_BENCH_FOLDERS (separated by colons),
// each on 2 threads and every core: grids drawn elsewhere, measured the same way.
void BM_Folder(benchmark::State& state, const std::string& folder)
{
    std::vector<std::string> scans;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("scan_", 0) == 0 && entry.path().extension() == ".jpg")
            scans.push_back(entry.path().string());
    std::sort(scans.begin(), scans.end());
    StitchGrid(state, scans);
}

const bool kFoldersRegistered = [] {
    const char* folders = std::getenv("GRID_BENCH_FOLDERS");
    std::string list = folders != nullptr ? folders : "";
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty())
            benchmark::RegisterBenchmark(("BM_Folder/" + fs::path(folder).filename().string()).c_str(), BM_Folder,
                                         folder)
                ->ArgsProduct({{0}, {2, 0}})
                ->ArgNames({"", "threads"})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
        start = end + 1;
    }
    return true;
}();

BENCHMARK(BM_Grid)
    ->ArgsProduct({{49, 100, 196}, {2, 0}})
    ->ArgNames({"scans", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
