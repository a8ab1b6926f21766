#pragma once
// Each overlap of a layout judged on its own: it confirms the layout where, on some
// level, enough of its patches pin where they lie and agree under the placements,
// pinning the pair to a fraction of a pixel (or, where its detail is too soft for
// patches, where a fit on the whole overlap lands on the layout's pose and pins it); it
// refutes the layout where most of its patches with detail plainly disagree; otherwise
// it says nothing.

#include <string>
#include <vector>

#include "LayoutScene.h"
#include "OverlapMeasures.h"
#include "PoseAgreement.h"

enum class Verdict { Confirms, Refutes, Silent };

struct OverlapVerdict {
    int a = 0, b = 0;
    Verdict verdict = Verdict::Silent;
    int level = -1;              // where it confirms or refutes
    OverlapFigures figures;      // its patches there (or on the finest level)
    PoseAgreement atLayout;      // how its patches with detail match there
    float grain = 0.0f;          // what they typically fall short of matching by
    std::string whole;           // what a fit on the whole overlap found, when one was made
    bool loose = false;          // pinned, but matching far more loosely than its scans' other overlaps
};

// Where a fit on the whole overlap of A on B, from `pose`, of its detail or else of its
// shading, settles: on `pose`, pinning it (within half a pixel, to a fifth; shading only
// where it agrees nearly perfectly), elsewhere, or nowhere. What it found goes to `how`.
enum class WholeFit { Holds, SettlesElsewhere, Unsettled };
WholeFit FitWholeOverlap(const ScanPlacement& pose, const GrayPyramid& a, const GrayPyramid& b, std::string& how);

// The finest level whose figures confirm the layout, or -1. A level whose patches pin
// the pair as tightly as a confirming one must while most of them lie off it speaks
// against the layout (spokenAgainst): no coarser level, nor a fit on the whole overlap,
// may then confirm it, as they may see alike what it tells apart.
int ConfirmingLevel(const std::vector<OverlapFigures>& byLevel, bool& spokenAgainst);

// Whether too many of the patches with detail fall far short of what `grain` leaves for
// the pose they were laid by to confirm anything.
bool FallsShortToConfirm(const PoseAgreement& patches, float grain);

// The overlaps judged, in their order; each level's figures are logged. `finest`: the
// overlaps' patches on the finest level, as the fit measured them.
std::vector<OverlapVerdict> JudgeOverlaps(const std::vector<Overlap>& overlaps, const LayoutScene& scene,
                                          const std::vector<OverlapPatches>& finest);

// Silences each confirming overlap whose patches fall short by far more than the best
// other confirming overlap of either of its scans (loose).
void SilenceLooseConfirmations(std::vector<OverlapVerdict>& verdicts);

// What the patches of a scan's confirming overlaps typically fall short by, per scan
// of the run (a usual figure for a scan no overlap confirms).
std::vector<float> ScanGrains(const std::vector<OverlapVerdict>& verdicts, const LayoutScene& scene);

// The verdict on scans x and y, if the layout lays them over each other.
const OverlapVerdict* VerdictOf(const std::vector<OverlapVerdict>& verdicts, int x, int y);
