// A whole stitch through the driver on generated hand-held scan sets: 2 scans of
// 2 megapixels in all, 4 of 5 and 8 of 10. Reports the seconds of each stage and
// the peak resident memory of the run, on 1 thread, 2 and every core (0).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorvStitch.h"
#include "PeakResident.h"
#include "ScanSet.h"

namespace {

namespace fs = std::filesystem;

void BM_Stitch(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0));
    const double megapixels = static_cast<double>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    char pattern[] = "/tmp/morvel_stitch_bench_XXXXXX";
    const std::string folder = mkdtemp(pattern);

    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.layout = pieces == 2 ? scangen::Layout::Row : scangen::Layout::Grid;
    // Pieces of 4:3 adding up to the set's size.
    const double piecePixels = megapixels * 1e6 / pieces;
    options.pieceCols = static_cast<int>(std::lround(std::sqrt(piecePixels * 4.0 / 3.0)));
    options.pieceRows = static_cast<int>(std::lround(piecePixels / options.pieceCols));
    options.seed = 7;
    const scangen::ScanSet set = scangen::MakeScanSet(folder, options);

    StitchStageTimes times;
    double peak = 0;
    for (auto _ : state) {
        MorvStitch driver;
        // With the settings morvstitch ships beside itself.
        driver.SetAppDirectory(std::string(MORVEL_SOURCE_DIR) + "/morvstitch/morvstitch");
        driver.m_threads = threads;
        for (const std::string& path : set.PiecePaths())
            driver.AddImage(path);
        std::string error, warning;
        ResetPeakResident();
        const bool stitched = driver.ManageStitching(error, warning);
        peak = PeakResidentMegabytes();
        if (!stitched || !error.empty() || !warning.empty())
            state.SkipWithError(("stitch failed: " + error + warning).c_str());
        times = driver.m_stageTimes;
    }
    state.counters["match_s"] = times.matching;
    state.counters["adjust_s"] = times.adjustment;
    state.counters["render_s"] = times.rendering;
    state.counters["write_s"] = times.writing;
    state.counters["peak_MB"] = peak;
    state.counters["megapixels"] = pieces * static_cast<double>(options.pieceRows) * options.pieceCols / 1e6;
    fs::remove_all(folder);
}
BENCHMARK(BM_Stitch)
    ->ArgsProduct({{2}, {2}, {1, 2, 0}})
    ->ArgsProduct({{4}, {5}, {1, 2, 0}})
    ->ArgsProduct({{8}, {10}, {1, 2, 0}})
    ->ArgNames({"scans", "MP", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
