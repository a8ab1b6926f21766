// Verification of candidate matches: one pair of synthetic matches, the pairs of four
// overlapping 2.5-megapixel scans as feature matching leaves them, and the pairs of
// eight narrow tall strips of few keypoints, aligned and judged on their pixels.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // A fixed seed makes every run draw the same matches.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> row(0.0f, 1296.0f), col(0.0f, 1936.0f), noise(-1.0f, 1.0f);
    p1.Create(2, m);
    p2.Create(2, m);
    const float a = 0.99f, b = 0.03f, tx = 20.0f, ty = -1200.0f;
    for (int i = 0; i < m; ++i) {
        p1(0, i) = row(random);
        // The first points fall in columns from 1200 to just under 1936, the right part of the
        // first scan: a draw of 1000 gives column 1580.
        p1(1, i) = 1200.0f + 0.38f * col(random);
        // The first inlierShare * m indexes follow the similarity: with m = 500 and a share of
        // 0.4, indexes 0 to 199 are inliers.
        if (i < inlierShare * m) {
            p2(0, i) = a * p1(0, i) + b * p1(1, i) + tx + noise(random);
            // A shift of -1200 columns carries the right strip onto the left edge of the second
            // scan: row 0, column 1580 lands near column 364, give or take the noise of one pixel.
            p2(1, i) = -b * p1(0, i) + a * p1(1, i) + ty + noise(random);
        } else {
            // Outliers are drawn anywhere in the second scan, with no tie to their first point.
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
        // Built inside the loop, so each pass also times a fresh object's construction.
        CRANSAC ransac;
        CZMRArray<int> inliers;
        CMatrix<float> model;
        ransac.RANSACSimilarity(inliers, model, p1, p2, size, size);
        // Only the last pass's inlier count reaches the counter.
        found = inliers.m_nData;
        benchmark::DoNotOptimize(found);
    }
    state.counters["inliers"] = found;
}
BENCHMARK(BM_RANSACSimilarityOnePair)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A generated scan set matched once: what verification starts from, with each scan's
// gray values when they are kept for aligning.
struct MatchedScans {
    MatchedScans(const scangen::ScanSetOptions& options, bool keepGrays)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "match_bench_XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so the pattern becomes the folder's name. On
        // failure nothing has been written yet.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        files = scangen::MakeScanSet(folder, options).PiecePaths();

        parameters.Set("maxMemory", 650000000);
        parameters.Set("resultsDir", folder + "/");
        // Feature matching gets its own parameter set, so its settings stay out of the parameters
        // that the whole-stage benchmark passes to Create.
        CParameter sift;
        sift.Set("resultsDir", folder + "/");
        sift.Set("nOverlap", 8);
        sift.Set("nMatchesPerFeature", 5);
        sift.Set("maxMemory", 650000000);
        images.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i)
            images[i].Create(files[i]);
        // The image count is set by hand because SIFTMatch fills the match object's points,
        // matches and counts directly, without its Create.
        match.m_nImages = static_cast<int>(files.size());
        status.Create(&dialog, nullptr);
        // A null buffer sets badbit on cerr, so the matcher's output is dropped. Putting the old
        // buffer back through rdbuf also clears that state.
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        SIFTMatch(images, match.m_interestPoints, match.m_matches, match.m_counts, sift, status,
                  keepGrays ? &grays : nullptr);
        std::cerr.rdbuf(quiet);
        match.GetMatchCoords(coords);
        for (const CImageFile<float>& image : images)
            sizes.push_back(image.OriginalSize());
    }
    ~MatchedScans()
    {
        // The error_code overload keeps removal failures from throwing out of the destructor.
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
    std::vector<GrayPyramid> grays;
    CStatusDlg dialog;
    CPanoramaStatus status;
};

scangen::ScanSetOptions SetOptions(int pieces, scangen::Layout layout, int rows, int cols, scangen::SceneKind scene,
                                   std::uint32_t seed)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.layout = layout;
    options.pieceRows = rows;
    options.pieceCols = cols;
    options.scene = scene;
    options.seed = seed;
    return options;
}

// Four scans of 1296 x 1936 in a 2 x 2 grid.
MatchedScans& Scans()
{
    // A function-local static: the scans are built and matched on first use and then shared by
    // both benchmarks below.
    static MatchedScans scans(SetOptions(4, scangen::Layout::Grid, 1296, 1936, scangen::SceneKind::Landscape, 2024),
                              false);
    return scans;
}

void BM_RANSACFourScans2_5MP(benchmark::State& state)
{
    MatchedScans& scans = Scans();
    int accepted = 0;
    for (auto _ : state) {
        CRANSAC ransac;
        InlierLists inliers;
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        // Default parameters, unlike the tall strips below, which read the shipped settings.
        ransac.Create(inliers, scans.coords, scans.match.m_counts, scans.match.m_nImages, scans.sizes, CParameter(),
                      scans.status);
        std::cerr.rdbuf(quiet);
        accepted = 0;
        // A pair counts as accepted when its cell of the inlier lists is not empty. Every ordered
        // cell is counted.
        for (const auto& row : inliers)
            for (const CZMRArray<int>& pair : row)
                accepted += pair.m_nData > 0 ? 1 : 0;
        benchmark::DoNotOptimize(accepted);
    }
    // The total of raw matches over all pairs, as matching left them.
    state.counters["rawMatches"] = Sum(scans.match.m_counts);
    state.counters["acceptedPairs"] = accepted;
}
BENCHMARK(BM_RANSACFourScans2_5MP)->Unit(benchmark::kMillisecond);

// The whole stage: features, candidate matches, verification, tracks and groups.
void BM_MatchingStageFourScans2_5MP(benchmark::State& state)
{
    MatchedScans& scans = Scans();
    int groups = 0;
    for (auto _ : state) {
        CMultiImageMatch match;
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        // Each pass runs the whole stage from the files. Iterations(2) fixes the number of passes
        // because each pass is long.
        match.Create(scans.files, scans.parameters, scans.status);
        std::cerr.rdbuf(quiet);
        groups = static_cast<int>(match.m_components.m_components.size());
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_MatchingStageFourScans2_5MP)->Unit(benchmark::kMillisecond)->Iterations(2);

// Eight strips of 693 x 2754 side by side, of flat-shaded hills: few matches, so pairs
// are fitted on their pixels as well as aligned and judged on them (with the shipped
// settings).
MatchedScans& TallStrips()
{
    // Rows 2754 by columns 693, with gray values kept, so that AlignWith has pyramids to align on.
    static MatchedScans scans(SetOptions(8, scangen::Layout::Row, 2754, 693, scangen::SceneKind::SoftHills, 1), true);
    return scans;
}

// Folds the bits of what verification keeps into h.
void Fold(std::uint32_t& h, std::uint32_t word)
{
    // Xor followed by a multiply, so that each word changes the whole running value and a change
    // in order or value shows in the digest.
    h = (h ^ word) * 16777619u;
}

void BM_AlignedVerificationTallStrips(benchmark::State& state)
{
    MatchedScans& scans = TallStrips();
    const int n = scans.match.m_nImages;
    CParameter shipped, parameters;
    shipped.ReadParamFile((std::string(MORVEL_SOURCE_DIR) + "/morvstitch/params.txt").c_str());
    // Copies from the shipped file only what SetNamed selects under "ransac".
    parameters.SetNamed(shipped, "ransac");
    int accepted = 0;
    std::uint32_t digest = 2166136261u;
    for (auto _ : state) {
        CRANSAC ransac;
        InlierLists inliers;
        // An n x n table of empty matrices, handed to AlignWith before Create. Its cells are read
        // only after Create returns.
        std::vector<std::vector<CMatrix<float>>> aligned(n, std::vector<CMatrix<float>>(n));
        ransac.AlignWith(scans.grays, aligned);
        std::streambuf* quiet = std::cerr.rdbuf(nullptr);
        ransac.Create(inliers, scans.coords, scans.match.m_counts, n, scans.sizes, parameters, scans.status);
        std::cerr.rdbuf(quiet);
        accepted = 0;
        // Reset on each pass, so that the reported digest covers the last pass alone.
        digest = 2166136261u;
        for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l) {
                accepted += inliers[k][l].m_nData > 0 ? 1 : 0;
                for (int i = 0; i < inliers[k][l].m_nData; ++i)
                    Fold(digest, static_cast<std::uint32_t>(inliers[k][l][i]));
                const CMatrix<float>& moved = aligned[k][l];
                for (int i = 0; i < moved.nRows() * moved.nCols(); ++i) {
                    const float value = moved[i];
                    std::uint32_t bits;
                    // Copying the float's bytes into an integer reads its exact bits, so any
                    // change in a stored value changes the digest.
                    std::memcpy(&bits, &value, sizeof bits);
                    Fold(digest, bits);
                }
            }
        benchmark::DoNotOptimize(digest);
    }
    state.counters["acceptedPairs"] = accepted;
    // The same before and after a change that only makes the stage faster or smaller.
    state.counters["digest"] = static_cast<double>(digest);
}
BENCHMARK(BM_AlignedVerificationTallStrips)->Unit(benchmark::kMillisecond);

}  // namespace
