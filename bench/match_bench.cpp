// Verification of candidate matches: one pair of synthetic matches, and the pairs of
// four overlapping 2.5-megapixel scans as feature matching leaves them.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "RANSAC.h"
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

}  // namespace
