// Verification of candidate matches: one pair of synthetic matches, and the pairs of
// four overlapping 2.5-megapixel scans as feature matching leaves them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ArrayFun.h"
#include "MultiImageMatch.h"
#include "RANSAC.h"
#include "SIFTMatch.h"
#include "ScanSet.h"
#include "StatusDlg.h"

namespace {

CZMRArray<int> ScanSize(int rows, int cols)
{
    CZMRArray<int> size(3);
    size[0] = rows, size[1] = cols, size[2] = 3;
    return size;
}

// m raw matches between two 1296 x 1936 scans, a share of them following a similarity.
void SyntheticMatches(CMatrix<float>& p1, CMatrix<float>& p2, int m, double inlierShare)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> row(0.0f, 1296.0f), col(0.0f, 1936.0f), noise(-1.0f, 1.0f);
    p1.Create(2, m);
    p2.Create(2, m);
    const float a = 0.99f, b = 0.03f, tx = 20.0f, ty = -1200.0f;
    for (int i = 0; i < m; ++i) {
        p1(0, i) = row(random);
        p1(1, i) = 1200.0f + 0.38f * col(random);
        if (i < inlierShare * m) {
            p2(0, i) = a * p1(0, i) + b * p1(1, i) + tx + noise(random);
            p2(1, i) = -b * p1(0, i) + a * p1(1, i) + ty + noise(random);
        } else {
            p2(0, i) = row(random);
            p2(1, i) = col(random);
        }
    }
}

void BM_RANSACSimilarityOnePair(benchmark::State& state)
{
    CMatrix<float> p1, p2;
    SyntheticMatches(p1, p2, static_cast<int>(state.range(0)), 0.4);
    const CZMRArray<int> size = ScanSize(1296, 1936);
    int found = 0;
    for (auto _ : state) {
        CRANSAC ransac;
        CZMRArray<int> inliers;
        CMatrix<float> model;
        ransac.RANSACSimilarity(inliers, model, p1, p2, size, size);
        found = inliers.m_nData;
        benchmark::DoNotOptimize(found);
    }
    state.counters["inliers"] = found;
}
BENCHMARK(BM_RANSACSimilarityOnePair)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Four scans of 1296 x 1936 in a 2 x 2 grid, matched once: what verification starts from.
struct FourScans {
    FourScans()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "match_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        scangen::ScanSetOptions options;
        options.pieces = 4;
        options.layout = scangen::Layout::Grid;
        options.pieceRows = 1296;
        options.pieceCols = 1936;
        options.seed = 2024;
        files = scangen::MakeScanSet(folder, options).PiecePaths();

        parameters.Set("maxMemory", 650000000);
        parameters.Set("resultsDir", folder + "/");
        CParameter sift;
        sift.Set("resultsDir", folder + "/");
        sift.Set("nOverlap", 8);
        sift.Set("nMatchesPerFeature", 5);
        sift.Set("maxMemory", 650000000);
        images.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i)
            images[i].Create(files[i]);
        match.m_nImages = static_cast<int>(files.size());
        status.Create(&dialog, nullptr);
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        SIFTMatch(images, match.m_interestPoints, match.m_matches, match.m_counts, sift, status);
        std::cerr.rdbuf(quiet);
        match.GetMatchCoords(coords);
        for (const CImageFile<float>& image : images)
            sizes.push_back(image.OriginalSize());
    }
    ~FourScans()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::vector<std::string> files;
    CParameter parameters;
    std::vector<CImageFile<float>> images;
    CMultiImageMatch match;
    MatchCoords coords;
    std::vector<CZMRArray<int>> sizes;
    CStatusDlg dialog;
    CPanoramaStatus status;
};

FourScans& Scans()
{
    static FourScans scans;
    return scans;
}

void BM_RANSACFourScans2_5MP(benchmark::State& state)
{
    FourScans& scans = Scans();
    int accepted = 0;
    for (auto _ : state) {
        CRANSAC ransac;
        InlierLists inliers;
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        ransac.Create(inliers, scans.coords, scans.match.m_counts, scans.match.m_nImages, scans.sizes, CParameter(),
                      scans.status);
        std::cerr.rdbuf(quiet);
        accepted = 0;
        for (const auto& row : inliers)
            for (const CZMRArray<int>& pair : row)
                accepted += pair.m_nData > 0 ? 1 : 0;
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["rawMatches"] = Sum(scans.match.m_counts);
    state.counters["acceptedPairs"] = accepted;
}
BENCHMARK(BM_RANSACFourScans2_5MP)->Unit(benchmark::kMillisecond);

// The whole stage: features, candidate matches, verification, tracks and groups.
void BM_MatchingStageFourScans2_5MP(benchmark::State& state)
{
    FourScans& scans = Scans();
    int groups = 0;
    for (auto _ : state) {
        CMultiImageMatch match;
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        match.Create(scans.files, scans.parameters, scans.status);
        std::cerr.rdbuf(quiet);
        groups = static_cast<int>(match.m_components.m_components.size());
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_MatchingStageFourScans2_5MP)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
