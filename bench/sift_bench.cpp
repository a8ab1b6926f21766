// Keypoint detection on a 2.5-megapixel scan, and the k-d tree build plus every
// neighbour query over four overlapping scans of that size.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "Image.h"
#include "KdTree.h"
#include "Scene.h"
#include "EngineThreads.h"
#include "SiftDetector.h"

#include <vector>

namespace {

constexpr int kScanRows = 1296, kScanCols = 1936;  // 2.5 megapixels

// A drawn landscape, large enough that four scans can be cut from it overlapping by
// about a third, as a user scanning a large photograph in pieces would.
const ZMR::CImage<float>& Landscape()
{
    static const ZMR::CImage<float> picture = [] {
        ZMR::CImage<float> drawn;
        scangen::DrawLandscape(drawn, 2 * kScanRows - 400, 2 * kScanCols - 600, 2024);
        return drawn;
    }();
    return picture;
}

ImageSt* GrayScan(CStoragePools& pools, int top, int left)
{
    const ZMR::CImage<float>& picture = Landscape();
    ImageSt* gray = CreateImage(kScanRows, kScanCols, kPoolImages, pools);
    for (int r = 0; r < kScanRows; ++r)
        for (int c = 0; c < kScanCols; ++c)
            gray->pixels[r][c] = (picture(top + r, left + c, 0) + picture(top + r, left + c, 1) +
                                  picture(top + r, left + c, 2)) / 3.0f;
    return gray;
}

int Count(const KeypointSt* list)
{
    int count = 0;
    for (; list != nullptr; list = list->next)
        ++count;
    return count;
}

// Positions, scales, orientations and descriptor bytes of a list, folded into one
// number: equal before and after a change of the detector that must not change them.
std::uint32_t Digest(const KeypointSt* list)
{
    std::uint32_t digest = 0;
    auto fold = [&digest](const void* bytes, std::size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < n; ++i)
            digest = digest * 31u + b[i];
    };
    for (; list != nullptr; list = list->next) {
        fold(&list->row, sizeof(double) * 4);
        fold(list->descrip, DescriptorLength);
    }
    return digest;
}

void BM_DetectKeypoints2_5MP(benchmark::State& state)
{
    CStoragePools scanPool;
    const ImageSt* scan = GrayScan(scanPool, 0, 0);
    int keypoints = 0;
    std::uint32_t digest = 0;
    // Threads work inside the one scan; the digest is the same for every count.
    const CEngineThreadsScope threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStoragePools pools;
        CSiftDetector detector(pools);
        const KeypointSt* found = detector.GetKeypoints(scan, 2);
        keypoints = Count(found);
        digest = Digest(found);
        benchmark::DoNotOptimize(keypoints);
    }
    state.counters["keypoints"] = keypoints;
    state.counters["digest"] = digest % 1000000u;
}
BENCHMARK(BM_DetectKeypoints2_5MP)->ArgName("threads")->Arg(1)->Arg(2)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TreeBuildAndAllQueriesFourScans(benchmark::State& state)
{
    CStoragePools pools;
    CSiftDetector detector(pools);
    const int tops[4] = {0, 0, kScanRows - 400, kScanRows - 400};
    const int lefts[4] = {0, kScanCols - 600, 0, kScanCols - 600};
    // All keypoints of the four scans in one list, as the matcher chains them.
    KeypointSt* all = nullptr;
    KeypointSt** tail = &all;
    int total = 0;
    for (int image = 0; image < 4; ++image) {
        *tail = detector.GetKeypoints(GrayScan(pools, tops[image], lefts[image]), 2);
        pools.FreeStoragePool(kPoolImages);
        for (; *tail != nullptr; tail = &(*tail)->next, ++total)
            (*tail)->imageIndex = image;
    }
    const int k = 8;
    std::vector<KeypointSt*> neighbours(static_cast<std::size_t>(total) * k);

    int index = 0;
    for (KeypointSt* key = all; key != nullptr; key = key->next)
        key->pointIndex = index++;

    CKdTree tree(pools);
    long found = 0;
    std::uint32_t digest = 0;
    for (auto _ : state) {
        tree.BuildAccessTree(all);
        found = 0;
        digest = 0;
        KeypointSt** slot = neighbours.data();
        for (KeypointSt* key = all; key != nullptr; key = key->next, slot += k) {
            const int count = tree.FindNeighbours(slot, k, key);
            found += count;
            for (int i = 0; i < count; ++i)
                digest = digest * 31u + static_cast<std::uint32_t>(slot[i]->pointIndex);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["keypoints"] = total;
    state.counters["neighbours"] = static_cast<double>(found);
    // Which neighbours, in which order: equal before and after a change of the search.
    state.counters["digest"] = digest % 1000000u;
}
BENCHMARK(BM_TreeBuildAndAllQueriesFourScans)->Unit(benchmark::kMillisecond);

}  // namespace
