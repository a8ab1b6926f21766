// The engine stages of a run: matching, bundle adjustment, rendering and the
// written picture, with a cancel check between every two steps.

#include <chrono>
#include <cstdio>

#include "BundleAdjust.h"
#include "Camera.h"
#include "DebugRenders.h"
#include "LogTime.h"
#include "MorvStitch.h"
#include "MultiImageMatch.h"
#include "OutputScale.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "StitchedPicture.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The render section of the run over the driver's three render keys.
CParameter RenderParameters(const CParameter& run, const std::string& renderCam)
{
    CParameter render;
    render.Set("resultsDir", run.Gets("resultsDir"));
    render.Set("writeToFile", false);
    render.Set("renderCam", renderCam);
    std::fprintf(stderr, "renderCam = %s\n", renderCam.c_str());
    render.SetNamed(run, "render");
    return render;
}

int IncludedCount(const CZMRArray<int>& included)
{
    int count = 0;
    for (int i = 0; i < included.m_nData; ++i)
        count += included[i];
    return count;
}

}  // namespace

bool MorvStitch::RunStages(std::string& error, std::string& warning, CStatusDlg& dialog, CPanoramaStatus& status,
                           CPendingFile& written)
{
    const int n = static_cast<int>(m_images.size());
    logTime(true);
    std::fprintf(stderr, "Starting Match\n");

    Clock::time_point start = Clock::now();
    const CParameter matchParams = m_params;
    if (status.IsCanceled())
        return false;
    CMultiImageMatch matcher;
    matcher.Create(m_images, matchParams, status);
    m_stageTimes.matching = SecondsSince(start);
    if (status.IsCanceled())
        return false;

    const ComponentList& groups = matcher.m_components.m_components;
    logTime(false);
    std::fprintf(stderr, "[ Found %d matches from %d interest points ]\n", matcher.nMatchesTotal(),
                 matcher.nInterestPointsTotal());
    std::fprintf(stderr, "[ Found %d connected images among %dfiles ]\n", static_cast<int>(groups.size()), n);
    if (groups.empty()) {
        error = "no_overlap";
        return true;
    }
    if (static_cast<int>(groups.front().size()) < n && warning.empty())
        warning = "insufficient_overlap";

    start = Clock::now();
    logTime(false);
    std::fprintf(stderr, "[ Bundle adjustment ]\n");
    std::vector<CImageFile<float>>& images = matcher.m_images;
    CBundleAdjust adjuster(images);
    if (status.IsCanceled())
        return false;
    adjuster.Create(MatchesOf(matcher), m_params, status);
    m_stageTimes.adjustment = SecondsSince(start);
    // A scan of the group that the adjuster could not place is left out as well.
    if (!status.IsCanceled() && IncludedCount(adjuster.m_included) < n && warning.empty())
        warning = "insufficient_overlap";

    start = Clock::now();
    logTime(false);
    std::fprintf(stderr, "[ Rendering result ]\n");
    CRender renderer;
    renderer.Create(RenderParameters(m_params, m_images[groups.front().front()]));
    if (status.IsCanceled())
        return false;
    const float scale = CapOutputScale(renderer.m_params, TotalScanPixels(images, adjuster.m_included));

    CCamera renderCamera;
    if (status.IsCanceled())
        return false;
    const bool fixedCamera = renderer.m_params.Getb("renderCamIsFixed");
    if (fixedCamera)
        renderer.SetRenderCamera(renderCamera, images, adjuster.m_cameras, adjuster.m_included);

    const DebugRenderRange range = DebugRenderRangeOf(renderer, IncludedCount(adjuster.m_included),
                                                      adjuster.m_params.Gets("resultsDir"), fixedCamera);
    if (status.IsCanceled())
        return false;
    if (!RenderDebugPictures(renderer, renderCamera, images, range, status))
        return false;

    if (status.IsCanceled())
        return false;
    ZMR::CImage<unsigned char> picture;
    // The picture always gets a camera of its own, also after a fixed one above.
    renderer.Render(picture, renderCamera, images, adjuster.m_cameras, adjuster.m_included, false, status);
    m_stageTimes.rendering = SecondsSince(start);

    start = Clock::now();
    logTime(false);
    std::fprintf(stderr, "Writing stitch result\n");
    if (status.IsCanceled())
        return false;
    WriteStitchedPicture(picture, written, m_images.front(), scale);
    // A cancel seen now still leaves nothing behind: the picture is not yet in place.
    if (status.IsCanceled())
        return false;
    written.Commit();
    m_stageTimes.writing = SecondsSince(start);
    dialog.DestroyWindow();
    return true;
}
