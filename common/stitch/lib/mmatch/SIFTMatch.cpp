#include "SIFTMatch.h"

#include "EngineError.h"
#include "EngineThreads.h"
#include "LogTime.h"
#include "MemoryBudget.h"
#include "SIFTMatchRun.h"

#include <cstdint>
#include <cstdio>

void SIFTMatch(std::vector<CImageFile<float>>& images, std::vector<CMatrix<float>>& interestPoints,
               std::vector<std::vector<CMatrix<int>>>& matchArray, CMatrix<int>& matchCount,
               const CParameter& parameters, CPanoramaStatus& status)
{
    const SIFTMatchSettings settings = SIFTMatchSettings::FromParameters(parameters);
    logTime();
    std::fprintf(stderr, "[ Load images and extract SIFT features ]\n");
    std::fprintf(stderr, "   maxMemory = %lld\n", static_cast<long long>(settings.maxMemory));
    std::fprintf(stderr, "   minImageDim = %d\n", settings.minImageDim);

    const int n = static_cast<int>(images.size());
    ResetMatchOutputs(n, interestPoints, matchArray, matchCount);
    CSIFTMatchRun run(settings, n);
    if (n > 0 && status.IsCanceled()) {
        std::fprintf(stderr, "  Image 0\n");
        return;
    }
    // Each scan is read and searched for keypoints on a thread of its own; what the
    // scans report comes in their order: the progress as a scan starts, its lines once
    // it is done.
    COrderedReports starts(n), reports(n);
    // Searches at once may take a quarter of the budget: with every core searching,
    // the run's peak stays near a serial run's.
    CMemoryBudget budget(settings.maxMemory, settings.maxMemory / 4);
    ParallelFor(n, [&](int i) {
        if (status.IsCanceled())
            return;
        starts.Done(i, [&, i] { status.Update(eStageFeatures, i + 1, n); });
        CImageFile<float>& file = images[i];
        file.GetMinSize(settings.minImageDim);
        // Left out quietly, it would pass for a scan that overlaps nothing.
        if (file.m_image.isEmpty())
            throw CEngineError(file.OriginalFilename() + ": cannot be opened or is no picture the engine reads");
        const ZMR::CImage<float>& pixels = file.m_image;
        const std::int64_t working = SearchWorkingBytes(pixels.nRows(), pixels.nCols(), pixels.nBands());
        if (!budget.Take(working, [&] { return status.IsCanceled(); }))
            return;
        const float scale = file.Scale();
        try {
            run.DetectImage(i, pixels, scale > 0.0f ? 1.0f / scale : 1.0f);
        } catch (...) {
            budget.Give(working, 0);
            throw;
        }

        // The pixels all n images would take at this size; beyond the budget they are
        // dropped now and read again when needed.
        const std::int64_t bytes = static_cast<std::int64_t>(pixels.nRows()) * pixels.nCols() * pixels.nBands() * n *
                                   static_cast<std::int64_t>(sizeof(float));
        const bool clear = bytes > settings.maxMemory;
        const std::int64_t kept = clear ? 0 : bytes / n;
        if (clear)
            file.m_image.Clear();
        budget.Give(working, kept);
        reports.Done(i, [&, i, clear] {
            std::fprintf(stderr, "  Image %d\n", i);
            run.DumpImage(i);
            if (clear)
                std::fprintf(stderr, " Clearing image to save memory\n");
        });
    });
    if (status.IsCanceled())
        return;
    run.Match(interestPoints, matchArray, matchCount, status);
}
