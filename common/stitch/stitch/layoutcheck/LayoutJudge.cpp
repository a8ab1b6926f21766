#include "LayoutJudge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EngineLog.h"
#include "EngineThreads.h"
#include "LayoutFit.h"
#include "MatchPairs.h"
#include "OverlapPatches.h"
#include "PatchMatch.h"
#include "PlacementCameras.h"

namespace {

constexpr int kPatchSide = 16;
constexpr int kPatchSearch = 5;
// Patches laid over one overlap on one level, at most.
constexpr int kMostPatches = 160;
// Patches an overlap must hold on the coarsest level to be judged at all.
constexpr int kFewestPatches = 4;
// Standard errors a patch may lie off under the fitted layout and still agree.
constexpr float kAgreeingErrors = 3.0f;
constexpr float kAgreeingPixels = 1.0f;

struct Overlap {
    int a, b;
};

std::vector<Overlap> FindOverlaps(const std::vector<int>& scans, const std::vector<ScanPlacement>& placements,
                                  const std::vector<GrayPyramid>& grays)
{
    std::vector<Overlap> overlaps;
    const PatchMatcher probe(kPatchSide, kPatchSearch);
    for (std::size_t x = 0; x < scans.size(); ++x)
        for (std::size_t y = x + 1; y < scans.size(); ++y) {
            const int a = scans[x], b = scans[y];
            const GrayScan& levelA = grays[a].back();
            const GrayScan& levelB = LevelNear(grays[b], levelA.toFull);
            const ScanPlacement aOntoB = PairMap(placements[a], placements[b]);
            if (static_cast<int>(PatchCorners(levelA, levelB, aOntoB, probe, 1 << 30).size()) >= kFewestPatches)
                overlaps.push_back({a, b});
        }
    return overlaps;
}

std::vector<OverlapPatches> MeasureAll(const std::vector<Overlap>& overlaps, const std::vector<ScanPlacement>& placements,
                                       const std::vector<GrayPyramid>& grays, int level)
{
    std::vector<OverlapPatches> measured(overlaps.size());
    ParallelFor(static_cast<int>(overlaps.size()), [&](int i) {
        const Overlap& o = overlaps[i];
        PatchMatcher matcher(kPatchSide, kPatchSearch);
        const int usable = std::min(level, static_cast<int>(grays[o.a].size()) - 1);
        measured[i] = SeekPatches(o.a, o.b, grays[o.a], grays[o.b], PairMap(placements[o.a], placements[o.b]), usable,
                                  kMostPatches, matcher);
    });
    return measured;
}

struct OverlapFigures {
    int textured = 0, found = 0, agreeing = 0;
    float looseness = -1.0f;
    float rms = 0.0f;  // of the agreeing patches' misfits, full-size pixels
};

OverlapFigures FiguresOf(const OverlapPatches& overlap, const std::vector<ScanPlacement>& placements)
{
    OverlapFigures f;
    f.textured = overlap.textured;
    f.found = static_cast<int>(overlap.found.size());
    double squares = 0.0;
    for (const PatchPair& patch : overlap.found) {
        const PatchMisfit misfit = MisfitOf(patch, placements[overlap.a], placements[overlap.b]);
        if (misfit.errors <= kAgreeingErrors && misfit.pixels <= kAgreeingPixels) {
            ++f.agreeing;
            squares += static_cast<double>(misfit.pixels) * misfit.pixels;
        }
    }
    if (f.agreeing > 0)
        f.rms = static_cast<float>(std::sqrt(squares / f.agreeing));
    f.looseness = OverlapLooseness(overlap, placements[overlap.a], placements[overlap.b], kAgreeingErrors);
    return f;
}

}  // namespace

LayoutJudgement JudgeLayout(CameraSet& layout, const LayoutEvidence& evidence)
{
    LayoutJudgement judgement;
    const int n = static_cast<int>(layout.m_cameras.size());
    std::vector<int> scans;
    for (int i = 0; i < n; ++i)
        if (layout.m_included[i] && i < static_cast<int>(evidence.grays.size()) && !evidence.grays[i].empty())
            scans.push_back(i);
    judgement.kept = static_cast<int>(scans.size());
    if (scans.size() < 2)
        return judgement;
    const int reference = scans.front();
    std::vector<ScanPlacement> placements;
    if (!PlacementsOfCameras(layout.m_cameras, layout.m_included, reference, placements)) {
        EngineLogf("[ Layout not judged: its cameras do not lay the scans flat ]\n");
        return judgement;
    }
    judgement.judged = true;
    EngineLogf("[ Judging the layout on its pixels ]\n");
    std::vector<ScanFrame> frames(n);
    std::vector<bool> moving(n, false);
    for (int i : scans) {
        const GrayScan& base = evidence.grays[i].front();
        frames[i].rowCentre = base.Full(0.5f * static_cast<float>(base.rows - 1));
        frames[i].colCentre = base.Full(0.5f * static_cast<float>(base.cols - 1));
        frames[i].size = base.toFull * static_cast<float>(std::max(base.rows, base.cols));
        moving[i] = i != reference;
    }
    const std::vector<Overlap> overlaps = FindOverlaps(scans, placements, evidence.grays);
    int levels = 1;
    for (int i : scans)
        levels = std::max(levels, static_cast<int>(evidence.grays[i].size()));
    const std::vector<ScanPlacement> before = placements;
    const std::vector<OverlapPatches> matched = MatchPairs(evidence.points, evidence.matches, scans, placements);
    for (int level = levels - 1; level >= 0; --level)
        for (int round = 0; round < (level == 0 ? 2 : 1); ++round) {
            std::vector<OverlapPatches> all = MeasureAll(overlaps, placements, evidence.grays, level);
            all.insert(all.end(), matched.begin(), matched.end());
            FitLayout(placements, frames, moving, all);
        }
    for (int level = 0; level < levels; ++level) {
        const std::vector<OverlapPatches> measured = MeasureAll(overlaps, placements, evidence.grays, level);
        for (const OverlapPatches& overlap : measured) {
            const OverlapFigures f = FiguresOf(overlap, placements);
            EngineLogf("  Overlap %d-%d level %d: %d laid, %d textured, %d found, %d agree (%.2f px rms), pinned to %.3f px\n",
                       overlap.a, overlap.b, level, overlap.laid, f.textured, f.found, f.agreeing,
                       static_cast<double>(f.rms), static_cast<double>(f.looseness));
        }
    }
    for (int i : scans) {
        float worst = 0.0f;
        const GrayScan& base = evidence.grays[i].front();
        for (float r : {0.0f, base.Full(static_cast<float>(base.rows - 1))})
            for (float c : {0.0f, base.Full(static_cast<float>(base.cols - 1))}) {
                float r0, c0, r1, c1;
                before[i].Map(r, c, r0, c0);
                placements[i].Map(r, c, r1, c1);
                worst = std::max(worst, std::hypot(r1 - r0, c1 - c0));
            }
        EngineLogf("  Scan %d moved by the joint fit up to %.2f px\n", i, static_cast<double>(worst));
        if (i != reference)
            SetCameraPlacement(layout.m_cameras[i], placements[i], layout.m_cameras[reference]);
    }
    return judgement;
}
