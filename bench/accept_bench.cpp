// How well pair verification tells overlapping scans from strangers. Pairs of
// generated scans that overlap (true pairs), and pairs cut from two different
// pictures of the same kind (strangers: other photographs, other pages in the same
// type, other prints of a repeated pattern), each go through feature matching and
// verification with the settings morvstitch ships. Per family of pairs:
//   pairs     pairs tried
//   accepted  pairs verified in either direction (a false accept for strangers)
// ACCEPT_LOG=path keeps the matcher's log of every pair there.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "MultiImageMatch.h"
#include "Parameter.h"
#include "ScanSet.h"
#include "StatusDlg.h"

namespace {

namespace fs = std::filesystem;
using scangen::Layout;
using scangen::SceneKind;
using scangen::ScanSetOptions;

struct PairFamily {
    const char* name;
    SceneKind scene;
    bool strangers;
    int rows, cols;
    int pairs;
};

const std::vector<PairFamily>& Families()
{
    static const std::vector<PairFamily> families = {
        {"true/photo", SceneKind::Landscape, false, 600, 800, 16},
        {"true/page", SceneKind::Page, false, 900, 1200, 12},
        {"true/snow", SceneKind::Snowfield, false, 1200, 1600, 12},
        {"true/stars", SceneKind::StarField, false, 600, 800, 16},
        {"true/pattern", SceneKind::Pattern, false, 600, 800, 16},
        {"true/photo_small", SceneKind::Landscape, false, 240, 320, 16},
        {"strangers/photo", SceneKind::Landscape, true, 600, 800, 24},
        {"strangers/page", SceneKind::Page, true, 900, 1200, 24},
        {"strangers/snow", SceneKind::Snowfield, true, 1200, 1600, 12},
        {"strangers/stars", SceneKind::StarField, true, 600, 800, 24},
        {"strangers/pattern", SceneKind::Pattern, true, 600, 800, 24},
        {"strangers/photo_small", SceneKind::Landscape, true, 240, 320, 24},
    };
    return families;
}

// Pair i of a family: overlaps, turns and layouts vary from pair to pair.
ScanSetOptions PairOptions(const PairFamily& f, int i)
{
    ScanSetOptions o;
    o.pieceRows = f.rows;
    o.pieceCols = f.cols;
    o.scene = f.scene;
    o.seed = 1000u + 37u * static_cast<unsigned>(i);
    if (f.strangers) {
        o.pieces = 1;
        o.unrelated = 1;
        o.unrelatedAlike = true;
    } else {
        o.pieces = 2;
        o.layout = i % 2 == 0 ? Layout::Row : Layout::Column;
        static const double kOverlaps[] = {0.12, 0.2, 0.3, 0.4};
        o.overlap = kOverlaps[i % 4];
        if (i % 3 == 1)
            o.pieceTurns = {0, 180};
    }
    return o;
}

CParameter ShippedParameters(const std::string& resultsDir)
{
    CParameter params;
    params.Set("maxMemory", 650000000);
    params.Set("resultsDir", resultsDir);
    params.ReadParamFile((std::string(MORVEL_SOURCE_DIR) + "/morvstitch/params.txt").c_str());
    return params;
}

// Matches and verifies the two scans; true when they were found to overlap.
bool Verified(const std::vector<std::string>& scans, const CParameter& params, FILE* log)
{
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(log), 2);
    CMultiImageMatch match;
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    match.Create(scans, params, status);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return match.m_counts(0, 1) > 0 || match.m_counts(1, 0) > 0;
}

void BM_Pairs(benchmark::State& state, const PairFamily& f)
{
    char pattern[] = "/tmp/morvel_accept_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const char* logPath = std::getenv("ACCEPT_LOG");
    FILE* log = std::fopen(logPath ? logPath : "/dev/null", "a");
    const CParameter params = ShippedParameters(folder + "/");
    int accepted = 0;
    for (auto _ : state) {
        accepted = 0;
        for (int i = 0; i < f.pairs; ++i) {
            const std::string setFolder = folder + "/" + std::to_string(i);
            const scangen::ScanSet set = scangen::MakeScanSet(setFolder, PairOptions(f, i));
            std::vector<std::string> scans = set.PiecePaths();
            for (const std::string& path : set.UnrelatedPaths())
                scans.push_back(path);
            std::fprintf(log, "PAIR %s %d\n", f.name, i);
            std::fflush(log);
            const bool verified = Verified(scans, params, log);
            accepted += verified ? 1 : 0;
            std::fprintf(log, "RESULT %s %d %s\n", f.name, i, verified ? "accepted" : "rejected");
            fs::remove_all(setFolder);
        }
    }
    std::fclose(log);
    fs::remove_all(folder);
    state.counters["pairs"] = f.pairs;
    state.counters["accepted"] = accepted;
}

const bool kRegistered = [] {
    for (const PairFamily& f : Families())
        benchmark::RegisterBenchmark(f.name, [&f](benchmark::State& state) { BM_Pairs(state, f); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
