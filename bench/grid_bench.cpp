// Grids of many scans through the driver: 49, 100 and 196 scans of 1.5 megapixels of a
// picture with detail everywhere, on 2 threads and on every core (0). Reports each
// stage's seconds, the layout's judgement among them and its share of the run, and the
// peak resident memory; the label gives the warning that names any scan left out. The
// judgement's cost should grow with the overlaps, and the whole run about as the scans do.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "MorvStitch.h"
#include "PeakResident.h"
#include "ScanSet.h"

namespace {

namespace fs = std::filesystem;

// One set a size, made on first use and kept for the other thread counts.
class GridSets {
public:
    ~GridSets()
    {
        for (const auto& set : m_sets)
            fs::remove_all(set.second->folder);
    }
    const scangen::ScanSet& Of(int scans)
    {
        auto& set = m_sets[scans];
        if (!set) {
            char pattern[] = "/tmp/morvel_grid_bench_XXXXXX";
            scangen::ScanSetOptions options;
            options.pieces = scans;
            options.layout = scangen::Layout::Grid;
            options.pieceCols = 1414, options.pieceRows = 1060;
            options.scene = scangen::SceneKind::LowPoly;
            options.seed = 11;
            set = std::make_unique<scangen::ScanSet>(scangen::MakeScanSet(mkdtemp(pattern), options));
        }
        return *set;
    }

private:
    std::map<int, std::unique_ptr<scangen::ScanSet>> m_sets;
};

GridSets& Sets()
{
    static GridSets sets;
    return sets;
}

void BM_Grid(benchmark::State& state)
{
    const int scans = static_cast<int>(state.range(0));
    const scangen::ScanSet& set = Sets().Of(scans);
    StitchStageTimes times;
    double peak = 0;
    std::string warning;
    for (auto _ : state) {
        MorvStitch driver;
        driver.SetAppDirectory(std::string(MORVEL_SOURCE_DIR) + "/morvstitch/morvstitch");
        driver.m_threads = static_cast<int>(state.range(1));
        for (const std::string& path : set.PiecePaths())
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
BENCHMARK(BM_Grid)
    ->ArgsProduct({{49, 100, 196}, {2, 0}})
    ->ArgNames({"scans", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
