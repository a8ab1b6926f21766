#pragma once
// The status record every engine stage reports through and tests the cancel flag by.
// It owns neither the dialog nor the driver.

#include "StatusDlg.h"
#include "StitchProgress.h"
#include "StitchingStage.h"

class CPanoramaStatus {
public:
    void Create(CStatusDlg* dlg, CStitchProgress* stitch);

    // Hands the report to the dialog and tells the driver how far the run has come.
    // Stages 0 to 6 are remembered in m_stage; stage 7 is not, so that the optimiser's
    // own reports do not hide which adjustment they belong to.
    void Update(EStitchingStage stage, int count, int max);
    // The share of the whole run (0 to 1) a report stands at, by the time table: the
    // stages before it, and its count of its maximum within its own. The optimiser's
    // reports fall within the stage they are part of.
    float ShareReached(EStitchingStage stage, int count, int max) const;
    void Update2(int subStep, int subStepCount);

    // True once the run's dialog has been told to cancel.
    bool IsCanceled() const { return m_statusDlg != nullptr && m_statusDlg->IsCanceled(); }

    int Time(EStitchingStage stage) const;
    int TimeCumulative(EStitchingStage stage) const;
    int TotalTime() const;

    int m_subStep = 0;
    int m_subStepCount = 1;
    int m_stage = -1;  // no stage reported yet
    CStitchProgress* m_driver = nullptr;
    CStatusDlg* m_statusDlg = nullptr;
};
