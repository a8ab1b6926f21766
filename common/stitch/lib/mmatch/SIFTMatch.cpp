#include "SIFTMatch.h"

#include "EngineError.h"
#include "EngineThreads.h"
#include "LogTime.h"
#include "SIFTMatchRun.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <future>

namespace {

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
               std::vector<GrayPyramid>* grays)
{
    const SIFTMatchSettings settings = SIFTMatchSettings::FromParameters(parameters);
    logTime();
    std::fprintf(stderr, "[ Load images and extract SIFT features ]\n");
    std::fprintf(stderr, "   maxMemory = %lld\n", static_cast<long long>(settings.maxMemory));
    std::fprintf(stderr, "   minImageDim = %d\n", settings.minImageDim);

    const int n = static_cast<int>(images.size());
    ResetMatchOutputs(n, interestPoints, matchArray, matchCount);
    if (grays != nullptr)
        grays->assign(n, GrayPyramid());
    CSIFTMatchRun run(settings, n);
    if (n > 0 && status.IsCanceled()) {
        std::fprintf(stderr, "  Image 0\n");
        return;
    }
    // One scan at a time, searched on every thread, so the pyramid of one scan is all
    // the search holds whatever the thread count; on more than one thread the next scan
    // is read meanwhile.
    const auto read = [&](int i) { images[i].GetMinSize(settings.minImageDim); };
    std::future<void> next;
    for (int i = 0; i < n; ++i) {
        if (status.IsCanceled())
            return;
        status.Update(eStageFeatures, i + 1, n);
        if (next.valid())
            next.get();
        else
            read(i);
        CImageFile<float>& file = images[i];
        // Left out quietly, it would pass for a scan that overlaps nothing.
        if (file.m_image.isEmpty())
            throw CEngineError(file.OriginalFilename() + ": cannot be opened or is no picture the engine reads");
        const ZMR::CImage<float>& pixels = file.m_image;
        const float scale = file.Scale();
        GrayScan* kept = nullptr;
        if (grays != nullptr) {
            (*grays)[i].assign(1, GrayScan());
            kept = &(*grays)[i].front();
        }
        const int dropped = LevelsToDrop(pixels.nRows(), pixels.nCols(), settings.minImageDim);
        // The pixels all n images would take at this size; beyond the budget they are
        // dropped once searched and read again when needed.
        const std::int64_t bytes = static_cast<std::int64_t>(pixels.nRows()) * pixels.nCols() * pixels.nBands() * n *
                                   static_cast<std::int64_t>(sizeof(float));
        const bool clear = bytes > settings.maxMemory;
        // The next scan is read while this one's pyramid is searched, after its pixels
        // are dropped: never two scans' pixels at once for nothing.
        const auto grayMade = [&, i] {
            if (clear)
                file.m_image.Clear();
            if (i + 1 < n && EngineThreads() > 1)
                next = std::async(std::launch::async, [&, i] {
                    const CEngineThreadsScope serial(1);
                    read(i + 1);
                });
        };
        run.DetectImage(i, pixels, scale > 0.0f ? 1.0f / scale : 1.0f, kept, 1 << dropped, grayMade);
        if (grays != nullptr)
            BuildGrayPyramid((*grays)[i]);

        std::fprintf(stderr, "  Image %d\n", i);
        run.DumpImage(i);
        if (clear)
            std::fprintf(stderr, " Clearing image to save memory\n");
    }
    if (status.IsCanceled())
        return;
    run.Match(interestPoints, matchArray, matchCount, status);
}
