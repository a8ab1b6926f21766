/*
 * Turns engine progress reports into a share of the whole run. Each of the seven weighted stages
 * counts the same, so a report's share is the stages before it plus its count's fraction of one
 * stage. Stage 7 reports borrow the last weighted stage seen.
 */
#include "PanoramaStatus.h"

#include <algorithm>

namespace {
constexpr int kStageWeight = 10;
constexpr int kWeightedStages = 7;  // stages 0 to 6 share the time evenly

bool IsWeighted(EStitchingStage stage) { return stage >= 0 && stage < kWeightedStages; }
}  // namespace

void CPanoramaStatus::Create(CStatusDlg* dlg, CStitchProgress* stitch)
{
    m_statusDlg = dlg;
    m_driver = stitch;
}

void CPanoramaStatus::Update(EStitchingStage stage, int count, int max)
{
    if (IsWeighted(stage))
        m_stage = stage;
    if (m_statusDlg)
        m_statusDlg->UpdateProgress(stage, count, max);
    if (m_driver)
        m_driver->ProgressReached(ShareReached(stage, count, max));
}

float CPanoramaStatus::ShareReached(EStitchingStage stage, int count, int max) const
{
    // Stage 2 at count 5 of 10 gives (20 + 10*0.5)/70, about 0.357.
    const auto within = static_cast<EStitchingStage>(IsWeighted(stage) ? stage : m_stage);
    // Before any weighted stage has been reported, m_stage is -1 and the share is 0.
    if (!IsWeighted(within))
        return 0.0f;
    // A max of 0 or less counts as no progress in the stage; counts beyond max are clamped to it.
    const float part = max > 0 ? std::clamp(static_cast<float>(count) / static_cast<float>(max), 0.0f, 1.0f) : 0.0f;
    return (static_cast<float>(TimeCumulative(within)) + static_cast<float>(Time(within)) * part) /
           static_cast<float>(TotalTime());
}

void CPanoramaStatus::Update2(int subStep, int subStepCount)
{
    m_subStep = subStep;
    m_subStepCount = subStepCount;
}

int CPanoramaStatus::Time(EStitchingStage stage) const
{
    return IsWeighted(stage) ? kStageWeight : 0;
}

int CPanoramaStatus::TimeCumulative(EStitchingStage stage) const
{
    return IsWeighted(stage) ? kStageWeight * stage : 0;
}

int CPanoramaStatus::TotalTime() const
{
    return kStageWeight * kWeightedStages;
}
