// Bundle adjustment of generated scan groups as the matcher leaves them: the whole
// adjustment of a 4-scan and an 8-scan group, and one pass of the normal equations
// over every observation of the final adjustment, which must not allocate.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "BundleAdjust.h"
#include "BundleNormalEquations.h"
#include "MultiImageMatch.h"
#include "ScanSet.h"
#include "StatusDlg.h"

// Counts every allocation of the program, to show that a pass allocates nothing. Our
// operator delete frees what our operator new took from malloc, which GCC cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocations{0};

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Standard error of the engine, kept out of the benchmark's report: the stream's
// text is kept for counting, what goes to the descriptor (time stamps) is dropped.
class CapturedLog {
public:
    CapturedLog() : m_saved(std::cerr.rdbuf(m_text.rdbuf())), m_savedFd(dup(2))
    {
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~CapturedLog()
    {
        std::fflush(stderr);
        dup2(m_savedFd, 2);
        close(m_savedFd);
        std::cerr.rdbuf(m_saved);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
    int m_savedFd;
};

int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Scans of 1200 x 1600 pixels in a grid, matched once.
struct MatchedGroup {
    explicit MatchedGroup(int pieces)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bundle_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        scangen::ScanSetOptions options;
        options.pieces = pieces;
        options.layout = scangen::Layout::Grid;
        options.pieceRows = 1200;
        options.pieceCols = 1600;
        options.seed = 2024;
        const std::vector<std::string> files = scangen::MakeScanSet(folder, options).PiecePaths();

        params.Set("maxMemory", 650000000);
        params.Set("resultsDir", folder + "/");
        params.Set("writeToFile", false);
        params.Set("bundle_resultsDir", folder + "/bundle/");
        status.Create(&dialog, nullptr);
        CapturedLog quiet;
        match.Create(files, params, status);
    }
    ~MatchedGroup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    CParameter params;
    CMultiImageMatch match;
    CStatusDlg dialog;
    CPanoramaStatus status;
};

MatchedGroup& Group(int pieces)
{
    static std::map<int, std::unique_ptr<MatchedGroup>> groups;
    std::unique_ptr<MatchedGroup>& group = groups[pieces];
    if (!group)
        group = std::make_unique<MatchedGroup>(pieces);
    return *group;
}

void BM_BundleAdjustGroup(benchmark::State& state)
{
    MatchedGroup& group = Group(static_cast<int>(state.range(0)));
    std::string log;
    int placed = 0;
    float rms = 0;
    for (auto _ : state) {
        CBundleAdjust adjuster(group.match.m_images);
        CapturedLog captured;
        adjuster.Create(group.match, group.params, group.status);
        log = captured.Text();
        placed = 0;
        for (int i = 0; i < adjuster.m_included.m_nData; ++i)
            placed += adjuster.m_included[i];
        rms = adjuster.ComputeResidual(adjuster.m_cameras);
    }
    const std::string final = log.substr(log.find("[ Final bundle adjustment ]"));
    state.counters["placed"] = placed;
    state.counters["tracks"] = static_cast<double>(group.match.m_tracks.size());
    state.counters["iterations"] = CountOf(log, "ComputeResidual initial error");
    state.counters["finalIterations"] = CountOf(final, "ComputeResidual initial error");
    state.counters["trials"] = CountOf(log, " err = ");
    state.counters["finalRMS"] = rms;
}
BENCHMARK(BM_BundleAdjustGroup)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// One pass over the final adjustment's observations: transfers of every observation
// and of its perturbed cameras.
void BM_NormalEquationsPass(benchmark::State& state)
{
    MatchedGroup& group = Group(static_cast<int>(state.range(0)));
    CBundleAdjust adjuster(group.match.m_images);
    {
        CapturedLog quiet;
        adjuster.Create(group.match, group.params, group.status);
    }
    adjuster.m_optimise = adjuster.m_included;
    adjuster.m_reference = adjuster.m_included;
    adjuster.AssignReferencePoints();
    const BundleObservations& observations = adjuster.Observations();
    BundleNormalEquations equations(adjuster.m_cameras, adjuster.m_optimise, adjuster.m_inUse);
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations;
        for (const BundleActiveTrack& track : observations.tracks)
            equations.AddTrack(track, observations.observations);
        allocations += g_allocations - before;
    }
    benchmark::DoNotOptimize(equations.N().m_pData);
    state.counters["observations"] = static_cast<double>(observations.observations.size());
    state.counters["allocationsPerPass"] = static_cast<double>(allocations) / state.iterations();
}
BENCHMARK(BM_NormalEquationsPass)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
