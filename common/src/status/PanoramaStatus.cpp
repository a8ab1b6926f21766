#include "PanoramaStatus.h"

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
        m_driver->ProgressIncrement();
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
