#include "SIFTMatch.h"

#include "EngineError.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "LogTime.h"
#include "SIFTMatchRun.h"
#include "ScanGray.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <deque>
#include <future>

namespace {

// Scans read at once ahead of the one searched, at most: each holds its gray image.
constexpr int kMostReadAhead = 3;

// Large scans are aligned on halved pixels, down to half the size matching reads
// scans at: the keypoints of a scan that large are coarse anyway, and its full
// detail would cost the memory and time of a second copy.
int LevelsToDrop(int rows, int cols, int minImageDim)
{
    int dropped = 0;
    for (int side = std::min(rows, cols); side / 2 >= minImageDim / 2; side /= 2)
        ++dropped;
    return dropped;
}

}  // namespace

void SIFTMatch(std::vector<CImageFile<float>>& images, std::vector<CMatrix<float>>& interestPoints,
               std::vector<std::vector<CMatrix<int>>>& matchArray, CMatrix<int>& matchCount,
               const CParameter& parameters, CPanoramaStatus& status,
               std::vector<GrayPyramid>* grays, SelfMatchList* selfMatches)
{
    const SIFTMatchSettings settings = SIFTMatchSettings::FromParameters(parameters);
    logTime();
    EngineLogf("[ Load images and extract SIFT features ]\n");
    EngineLogf("   maxMemory = %lld\n", static_cast<long long>(settings.maxMemory));
    EngineLogf("   minImageDim = %d\n", settings.minImageDim);

    const int n = static_cast<int>(images.size());
    ResetMatchOutputs(n, interestPoints, matchArray, matchCount);
    if (grays != nullptr)
        grays->assign(n, GrayPyramid());
    CSIFTMatchRun run(settings, n);
    if (n > 0 && status.IsCanceled()) {
        EngineLogf("  Image 0\n");
        return;
    }
    // One scan at a time, searched on every thread, so the pyramid of one scan is all
    // the search holds whatever the thread count; on more than one thread the scans
    // after it are read meanwhile, each on a thread of its own, straight into its gray
    // image (on many threads a small scan is searched sooner than read): its pixels are
    // held only when all n scans' pixels at this size fit in the budget, and are read
    // again when needed.
    struct ReadScan {
        CScanGray gray;
        float fullSizeFactor = 1.0f;
        bool read = false;
        bool clear = false;
    };
    const int ahead = std::min(EngineThreads() - 1, kMostReadAhead);
    std::vector<ReadScan> slots(ahead + 1);
    const auto read = [&](int i) {
        ReadScan& slot = slots[i % slots.size()];
        CImageFile<float>& file = images[i];
        GrayScan* kept = nullptr;
        if (grays != nullptr) {
            (*grays)[i].assign(1, GrayScan());
            kept = &(*grays)[i].front();
        }
        const auto hold = [&](int rows, int cols, int bands) {
            const std::int64_t bytes = static_cast<std::int64_t>(rows) * cols * bands * n *
                                       static_cast<std::int64_t>(sizeof(float));
            slot.clear = bytes > settings.maxMemory;
            const float scale = file.Scale(rows);
            slot.fullSizeFactor = scale > 0.0f ? 1.0f / scale : 1.0f;
            const int block = 1 << LevelsToDrop(rows, cols, settings.minImageDim);
            if (kept != nullptr)
                ShapeGrayScan(*kept, rows, cols, slot.fullSizeFactor, block);
            slot.gray.Begin(rows, cols, bands, kept, block);
            return !slot.clear;
        };
        slot.read = file.ReadMinSizeRows(settings.minImageDim, hold, [&](const float* row) { slot.gray.AddRow(row); });
    };
    std::deque<std::pair<int, std::future<void>>> reading;
    for (int i = 0; i < n; ++i) {
        if (status.IsCanceled())
            return;
        status.Update(eStageFeatures, i + 1, n);
        if (!reading.empty() && reading.front().first == i && reading.front().second.valid()) {
            reading.front().second.get();
            reading.pop_front();
        } else {
            if (!reading.empty() && reading.front().first == i)
                reading.pop_front();
            read(i);
        }
        ReadScan& slot = slots[i % slots.size()];
        // Left out quietly, it would pass for a scan that overlaps nothing.
        if (!slot.read)
            throw CEngineError(images[i].OriginalFilename() + ": cannot be opened or is no picture the engine reads");
        for (int next = reading.empty() ? i + 1 : reading.back().first + 1;
             next < n && static_cast<int>(reading.size()) < ahead; ++next)
            reading.emplace_back(next, StartAside([&, next] {
                                     const CEngineThreadsScope serial(1);
                                     read(next);
                                 }));
        run.DetectGray(i, slot.gray, slot.fullSizeFactor);
        if (grays != nullptr)
            BuildGrayPyramid((*grays)[i]);
        EngineLogf("  Image %d\n", i);
        run.DumpImage(i);
        if (slot.clear)
            EngineLogf(" Clearing image to save memory\n");
    }
    for (ReadScan& slot : slots)
        slot.gray.Release();
    if (status.IsCanceled())
        return;
    run.Match(interestPoints, matchArray, matchCount, status, selfMatches);
}
