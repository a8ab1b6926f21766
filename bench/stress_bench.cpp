// Stress evaluation of the whole stitch: harder hand-held scan sets, each stitched
// through the driver with the settings morvstitch ships, and the picture judged
// against the picture the scans were cut from. Every case runs in a child process,
// so that a crash is a result like any other. Per case:
//   label    ok, the warning or error the driver gave, "crashed", or why the
//            picture could not be judged
//   psnr_dB  the picture against the source, over the covered pixels
//   true_dB  the same scans laid at their true places and feathered (the ceiling)
//   seam_px  worst seam offset anywhere in any overlap (rms_px: the worst pair's rms)
//   align_px how well one homography ties the picture to the source (rms): above
//            about 0.5 the judge's own error weighs in the numbers above
//   seconds  of the stitch alone (the time column)
// STRESS_KEEP=1 keeps the scan sets and the engine's log of each case in /tmp.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "MorvStitch.h"
#include "ScanSet.h"
#include "StitchCheck.h"

namespace {

namespace fs = std::filesystem;
using scangen::Layout;
using scangen::SceneKind;
using scangen::ScanSetOptions;

struct StressCase {
    const char* name;
    std::function<void(ScanSetOptions&)> shape;
};

// A hand-held set of 1.9-megapixel pieces, as the scanner gives them.
ScanSetOptions Realistic(int pieces, Layout layout, std::uint32_t seed)
{
    ScanSetOptions o;
    o.pieces = pieces;
    o.layout = layout;
    o.pieceRows = 1200;
    o.pieceCols = 1600;
    o.seed = seed;
    return o;
}

// Long strips side by side, a quarter shared, as a sweep down a tall picture gives.
ScanSetOptions Strips(int pieces, int rows, int cols, std::uint32_t seed)
{
    ScanSetOptions o = Realistic(pieces, Layout::Row, seed);
    o.pieceRows = rows;
    o.pieceCols = cols;
    o.overlap = 0.25;
    return o;
}

const std::vector<StressCase>& Cases()
{
    static const std::vector<StressCase> cases = {
        {"baseline_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 101); }},
        {"overlap20_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 102), o.overlap = 0.20; }},
        {"overlap15_4row", [](ScanSetOptions& o) { o = Realistic(4, Layout::Row, 103), o.overlap = 0.15; }},
        {"overlap10_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 104), o.overlap = 0.10; }},
        {"overlap10_grid4", [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 130), o.overlap = 0.10; }},
        {"overlap15_grid4", [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 105), o.overlap = 0.15; }},
        {"row6", [](ScanSetOptions& o) { o = Realistic(6, Layout::Row, 106); }},
        // The top of a tall landscape is open sky: its first scan has nothing to match.
        {"column8", [](ScanSetOptions& o) { o = Realistic(8, Layout::Column, 107); }},
        {"column8_page", [](ScanSetOptions& o) { o = Realistic(8, Layout::Column, 107), o.scene = SceneKind::Page; }},
        {"grid6", [](ScanSetOptions& o) { o = Realistic(6, Layout::Grid, 108); }},
        {"grid12", [](ScanSetOptions& o) { o = Realistic(12, Layout::Grid, 109), o.pieceRows = 900, o.pieceCols = 1200; }},
        {"rotation10_4row", [](ScanSetOptions& o) { o = Realistic(4, Layout::Row, 110), o.maxRotation = 10; }},
        {"rotation20_4row", [](ScanSetOptions& o) { o = Realistic(4, Layout::Row, 111), o.maxRotation = 20; }},
        {"rotation45_4row", [](ScanSetOptions& o) { o = Realistic(4, Layout::Row, 112), o.maxRotation = 45; }},
        {"anydirection_4grid", [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 113), o.maxRotation = 180; }},
        {"turn45_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 114), o.turn = 45; }},
        {"turn90_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 115), o.turn = 90; }},
        {"turn180_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 116), o.turn = 180; }},
        {"scale5_4row", [](ScanSetOptions& o) { o = Realistic(4, Layout::Row, 117), o.maxScaleChange = 0.05; }},
        {"exposure_3row",
         [](ScanSetOptions& o) {
             o = Realistic(3, Layout::Row, 118);
             o.maxBrightness = 40, o.maxContrast = 0.3, o.noise = 8;
         }},
        {"noise16_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 131), o.noise = 16, o.quality = 75; }},
        {"page_3column", [](ScanSetOptions& o) { o = Realistic(3, Layout::Column, 119), o.scene = SceneKind::Page; }},
        {"page_grid4",
         [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 120), o.scene = SceneKind::Page, o.overlap = 0.25; }},
        {"strips_600x3000_row3",
         [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 121), o.pieceRows = 3000, o.pieceCols = 600; }},
        {"strips_3000x600_column3",
         [](ScanSetOptions& o) { o = Realistic(3, Layout::Column, 122), o.pieceRows = 600, o.pieceCols = 3000; }},
        {"unrelated1_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 123), o.unrelated = 1; }},
        {"unrelated2_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 124), o.unrelated = 2; }},
        {"unrelated1_small_seed21",
         [](ScanSetOptions& o) { o = ScanSetOptions(), o.unrelated = 1, o.seed = 21; }},
        {"small_200x150_3row",
         [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 125), o.pieceRows = 150, o.pieceCols = 200; }},
        {"small_400x300_grid4",
         [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 126), o.pieceRows = 300, o.pieceCols = 400; }},
        {"hard_mix_5row",
         [](ScanSetOptions& o) {
             o = Realistic(5, Layout::Row, 127);
             o.overlap = 0.2, o.maxRotation = 20, o.maxScaleChange = 0.05, o.maxBrightness = 30, o.noise = 5;
         }},
        // What users scan: sweeps both ways, a turned scanner, grids, long runs,
        // little texture, drifting scale, and strangers that look alike.
        {"sweep180_strips3",
         [](ScanSetOptions& o) { o = Strips(3, 2400, 900, 140), o.pieceTurns = {0, 180, 0}; }},
        {"turned90_middle_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 141), o.pieceTurns = {0, 90, 0}; }},
        {"turned270_last_3column",
         [](ScanSetOptions& o) { o = Realistic(3, Layout::Column, 142), o.pieceTurns = {0, 0, 270}; }},
        {"turns_grid9",
         [](ScanSetOptions& o) {
             o = Realistic(9, Layout::Grid, 143), o.pieceRows = 900, o.pieceCols = 1200;
             o.pieceTurns = {0, 180, 0, 90, 0, 270, 180, 0, 90};
         }},
        {"grid9", [](ScanSetOptions& o) { o = Realistic(9, Layout::Grid, 144), o.pieceRows = 900, o.pieceCols = 1200; }},
        {"page_grid6_3x2",
         [](ScanSetOptions& o) {
             o = Realistic(6, Layout::Grid, 145), o.scene = SceneKind::Page, o.gridColumns = 2, o.overlap = 0.25;
         }},
        {"page_grid6_turned",
         [](ScanSetOptions& o) {
             o = Realistic(6, Layout::Grid, 146), o.scene = SceneKind::Page, o.gridColumns = 2, o.overlap = 0.25;
             o.pieceTurns = {0, 180, 0, 180, 0, 180};
         }},
        {"snow_strips8", [](ScanSetOptions& o) { o = Strips(8, 2900, 800, 147), o.scene = SceneKind::Snowfield; }},
        {"stars_grid4", [](ScanSetOptions& o) { o = Realistic(4, Layout::Grid, 148), o.scene = SceneKind::StarField; }},
        {"pattern_3row", [](ScanSetOptions& o) { o = Realistic(3, Layout::Row, 149), o.scene = SceneKind::Pattern; }},
        {"scaledrift3_strips5",
         [](ScanSetOptions& o) { o = Strips(5, 3000, 700, 150), o.maxScaleChange = 0.0, o.scaleDrift = 0.03; }},
        {"row10", [](ScanSetOptions& o) { o = Realistic(10, Layout::Row, 151), o.pieceRows = 900, o.pieceCols = 1200; }},
        {"unrelated_alike_page",
         [](ScanSetOptions& o) {
             o = Realistic(3, Layout::Column, 152), o.scene = SceneKind::Page, o.unrelated = 1, o.unrelatedAlike = true;
         }},
        {"unrelated_alike_pattern",
         [](ScanSetOptions& o) {
             o = Realistic(3, Layout::Row, 153), o.scene = SceneKind::Pattern, o.unrelated = 1, o.unrelatedAlike = true;
         }},
    };
    return cases;
}

// What the child process hands back, one line of text.
struct Outcome {
    double seconds = 0, psnr = 0, ceiling = 0, seamRms = 0, seamLargest = 0, align = 0;
    std::string label;
};

std::string Describe(bool stitched, const std::string& error, const std::string& warning)
{
    if (!stitched)
        return "canceled";
    if (!error.empty())
        return "error " + error;
    return warning.empty() ? "ok" : "warning " + warning;
}

// Runs in the child: stitches, judges, and writes the outcome to `out`.
void StitchAndJudge(const scangen::ScanSet& set, FILE* out)
{
    if (!std::freopen((set.folder + "/stitch.log").c_str(), "w", stderr))
        std::_Exit(3);
    MorvStitch driver;
    driver.SetAppDirectory(std::string(MORVEL_SOURCE_DIR) + "/morvstitch/morvstitch");
    std::vector<std::string> scans = set.PiecePaths();
    for (const std::string& path : set.UnrelatedPaths())
        scans.push_back(path);
    for (std::string& path : scans)
        driver.AddImage(path);
    std::string error, warning;
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    bool stitched = false;
    try {
        stitched = driver.ManageStitching(error, warning);
    } catch (const std::exception& e) {
        error = std::string("exception: ") + e.what();
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.label = Describe(stitched, error, warning);
    if (stitched && error.empty()) {
        const stitchcheck::Verdict v = stitchcheck::Judge(set, driver.GetOutputImage());
        if (v.judged) {
            o.psnr = v.quality.stitchedPsnr, o.ceiling = v.quality.ceilingPsnr;
            o.seamRms = v.seams.rms, o.seamLargest = v.seams.largest, o.align = v.rms;
        } else {
            o.label += ", not judged: " + v.problem;
        }
    }
    std::fprintf(out, "%.3f %.3f %.3f %.3f %.3f %.3f %s\n", o.seconds, o.psnr, o.ceiling, o.seamRms, o.seamLargest,
                 o.align, o.label.c_str());
    std::fflush(out);
}

Outcome RunCase(const scangen::ScanSet& set)
{
    Outcome o;
    int fds[2];
    if (pipe(fds) != 0) {
        o.label = "no pipe";
        return o;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        StitchAndJudge(set, fdopen(fds[1], "w"));
        std::_Exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        o.label = "crashed: signal " + std::to_string(WTERMSIG(status));
        return o;
    }
    int used = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %n", &o.seconds, &o.psnr, &o.ceiling, &o.seamRms,
                    &o.seamLargest, &o.align, &used) < 6) {
        o.label = "ended without a result, status " + std::to_string(WEXITSTATUS(status));
        return o;
    }
    o.label = text.substr(static_cast<std::size_t>(used));
    while (!o.label.empty() && o.label.back() == '\n')
        o.label.pop_back();
    return o;
}

void BM_Stress(benchmark::State& state, const StressCase& c)
{
    char pattern[] = "/tmp/morvel_stress_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    ScanSetOptions options;
    c.shape(options);
    const scangen::ScanSet set = scangen::MakeScanSet(folder, options);
    Outcome o;
    for (auto _ : state) {
        o = RunCase(set);
        state.SetIterationTime(o.seconds);
    }
    state.counters["psnr_dB"] = o.psnr;
    state.counters["true_dB"] = o.ceiling;
    state.counters["seam_px"] = o.seamLargest;
    state.counters["rms_px"] = o.seamRms;
    state.counters["align_px"] = o.align;
    state.SetLabel(o.label);
    if (std::getenv("STRESS_KEEP"))
        std::fprintf(stderr, "%s: %s\n", c.name, folder.c_str());
    else
        fs::remove_all(folder);
}

const bool kRegistered = [] {
    for (const StressCase& c : Cases())
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) { BM_Stress(state, c); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
