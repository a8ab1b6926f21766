// The engine stages of a run: matching, bundle adjustment, rendering and the
// written picture, with a cancel check between every two steps.

#include <chrono>
#include <cstdio>

#include "BundleAdjust.h"
#include "Camera.h"
#include "DebugRenders.h"
#include "EngineLog.h"
#include "ExifIdentity.h"
#include "LayoutJudge.h"
#include "LogTime.h"
#include "MultiImageMatch.h"
#include "OutputScale.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "StitchCore.h"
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
    EngineLogf("renderCam = %s\n", renderCam.c_str());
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

// The program's names in the picture for as long as it is being written.
class CExifIdentityScope {
public:
    explicit CExifIdentityScope(const ExifIdentity* identity) : m_previous(GetExifIdentity())
    {
        if (identity)
            SetExifIdentity(*identity);
    }
    ~CExifIdentityScope() { SetExifIdentity(m_previous); }
    CExifIdentityScope(const CExifIdentityScope&) = delete;
    CExifIdentityScope& operator=(const CExifIdentityScope&) = delete;

private:
    ExifIdentity m_previous;
};

}  // namespace

StitchEnd CStitchCore::RunStages(const StitchRequest& request, CParameter& params, CStatusDlg& dialog,
                                 CPanoramaStatus& status, CPendingFile& written)
{
    const StitchRules& rules = m_policy.Rules();
    const std::vector<std::string>& scans = request.scans;
    const int n = static_cast<int>(scans.size());
    logTime(true);
    EngineLogf("Starting Match\n");

    Clock::time_point start = Clock::now();
    const CParameter matchParams = params;
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    CMultiImageMatch matcher;
    matcher.Create(scans, matchParams, status);
    m_stageTimes.matching = SecondsSince(start);
    if (rules.checkCancelAfterMatching && status.IsCanceled())
        return StitchEnd::Canceled;

    const ComponentList& groups = matcher.m_components.m_components;
    logTime(false);
    EngineLogf("[ Found %d matches from %d interest points ]\n", matcher.nMatchesTotal(),
                 matcher.nInterestPointsTotal());
    EngineLogf("[ Found %d connected images among %dfiles ]\n", static_cast<int>(groups.size()), n);
    // A matcher stopped by a cancel may have found no group, or only part of one:
    // that is no answer to ask the person about.
    if (groups.empty())
        return status.IsCanceled() ? StitchEnd::Canceled : StitchEnd::NoOverlap;
    if (static_cast<int>(groups.front().size()) < n) {
        if (status.IsCanceled())
            return StitchEnd::Canceled;
        if (!m_policy.GoOnWithLargestGroup())
            return StitchEnd::Declined;
    }

    start = Clock::now();
    logTime(false);
    EngineLogf("[ Bundle adjustment ]\n");
    std::vector<CImageFile<float>>& images = matcher.m_images;
    CBundleAdjust adjuster(images);
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    adjuster.Create(MatchesOf(matcher), params, status);
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    const Clock::time_point judging = Clock::now();
    const LayoutJudgement judgement = JudgeLayout(adjuster, LayoutEvidenceOf(matcher));
    m_stageTimes.judgement = SecondsSince(judging);
    matcher.ReleaseLayoutEvidence();
    if (judgement.judged && adjuster.m_params.Getb("writeToFile"))
        WriteCamerasFile(adjuster.m_params.Gets("resultsDir") + FinalCamerasFileName(), adjuster);
    m_stageTimes.adjustment = SecondsSince(start);
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    // No two scans stand together on their pixels: as if none overlapped.
    if (judgement.judged && judgement.kept < 2)
        return StitchEnd::NoOverlap;
    // A scan of the group that the adjuster could not place, or the judgement left
    // out, is left out as well.
    if (IncludedCount(adjuster.m_included) < n)
        m_policy.PictureLacksScans();

    start = Clock::now();
    logTime(false);
    EngineLogf("[ Rendering result ]\n");
    CRender renderer;
    renderer.Create(RenderParameters(params, scans[groups.front().front()]));
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    const float scale = CapOutputScale(renderer.m_params, TotalScanPixels(images, adjuster.m_included));

    CCamera renderCamera;
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    const bool fixedCamera = renderer.m_params.Getb("renderCamIsFixed");
    if (fixedCamera)
        renderer.SetRenderCamera(renderCamera, images, adjuster.m_cameras, adjuster.m_included);

    const DebugRenderRange range =
        DebugRenderRangeOf(renderer, IncludedCount(adjuster.m_included), adjuster.m_params.Gets("resultsDir"),
                           rules.results.separator, fixedCamera);
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    if (!RenderDebugPictures(renderer, renderCamera, images, range, status))
        return StitchEnd::Canceled;

    if (status.IsCanceled())
        return StitchEnd::Canceled;
    ZMR::CImage<unsigned char> picture;
    // The picture always gets a camera of its own, also after a fixed one above.
    renderer.Render(picture, renderCamera, images, adjuster.m_cameras, adjuster.m_included, false, status);
    m_stageTimes.rendering = SecondsSince(start);

    start = Clock::now();
    logTime(false);
    EngineLogf("Writing stitch result\n");
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    {
        const CExifIdentityScope names(rules.exif);
        WriteStitchedPicture(picture, written, scans.front(), scale);
    }
    // A cancel seen now still leaves nothing behind: the picture is not yet in place.
    if (status.IsCanceled())
        return StitchEnd::Canceled;
    written.Commit();
    m_stageTimes.writing = SecondsSince(start);
    if (rules.destroyWindowAtEnd)
        dialog.DestroyWindow();
    return StitchEnd::Written;
}
