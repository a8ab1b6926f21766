#include "OverlapVerdicts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "EngineLog.h"
#include "EngineThreads.h"
#include "Geometry.h"
#include "PixelFit.h"

namespace {

// An overlap confirms the layout on a level where at least this many patches pin
// where they lie, this share of them agree, and together they pin the pair this
// tightly (full-size pixels at the corners of what they cover).
constexpr int kFewestConfirming = 6;
constexpr float kConfirmingShare = 0.7f;
constexpr float kMostLooseness = 0.3f;
// A fit on the whole overlap confirms where it settles this close to the layout's pose
// (full-size pixels, over the part of A in B) and pins it this tightly; of the shading
// (gray values where the detail is grain), only where they agree this well.
constexpr float kMostWholeMove = 0.5f;
constexpr float kMostWholeLooseness = 0.2f;
constexpr float kLeastShadingAgreement = 0.95f;
// An overlap refutes the layout where, of at least this many patches with detail,
// this share fall far short of matching.
constexpr int kFewestToRefute = 10;
constexpr float kRefutingShare = 0.5f;
// A confirming overlap of which more than this share of the patches with detail fall
// far short of matching confirms nothing.
constexpr float kMostFallingShort = 0.2f;
// Patches weighed for how they match at the layout, sought this far either way.
constexpr int kMatchedPatches = 80;
constexpr int kMatchReach = 2;
// The shortfall a scan's patches are taken to have where no overlap of it confirms.
constexpr float kUsualGrain = 0.01f;
// A confirming overlap whose patches fall short by more than this, and by this many times
// what the best other confirming overlap of either scan does, confirms nothing: lines
// of a listing laid on near-alike lines agree in outline, never stroke for stroke. (The
// best, not the typical: a scan laid wrong lies over more scans wrongly than rightly.)
constexpr float kLooseGrain = 0.03f;
constexpr float kLooseGrainTimes = 8.0f;

bool Confirms(const OverlapFigures& f)
{
    return f.found >= kFewestConfirming && static_cast<float>(f.agreeing) >= kConfirmingShare * f.found &&
           f.looseness > 0.0f && f.looseness <= kMostLooseness;
}

// A level whose patches pin the pair as tightly as a confirming one must, most of them
// off the layout, speaks against it: a coarser level, or a fit on the whole overlap, may
// then see alike what this one tells apart (the near-alike lines of a listing laid a
// few lines off).
bool SpeaksAgainst(const OverlapFigures& f)
{
    return f.found >= kFewestToRefute && static_cast<float>(f.agreeing) < kRefutingShare * f.found &&
           f.looseness > 0.0f && f.looseness <= kMostLooseness;
}

// How far `fitted` lays A's part in B from where `pose` lays it; without such a part,
// as far as can be.
float PoseMove(const ScanPlacement& pose, const CMatrix<float>& fitted, const GrayPyramid& a, const GrayPyramid& b)
{
    PatchMatchers matchers;
    const GrayScan& levelA = a.front();
    float worst = -1.0f;
    for (const auto& corner : PatchCorners(levelA, LevelNear(b, levelA.toFull), pose, matchers.Narrow(), 1 << 30)) {
        const float r = levelA.Full(static_cast<float>(corner.first)), c = levelA.Full(static_cast<float>(corner.second));
        float r1, c1, r2, c2;
        pose.Map(r, c, r1, c1);
        MapPoint(fitted, r, c, r2, c2);
        worst = std::max(worst, std::hypot(r2 - r1, c2 - c1));
    }
    return worst < 0.0f ? std::numeric_limits<float>::max() : worst;
}

}  // namespace

int ConfirmingLevel(const std::vector<OverlapFigures>& byLevel, bool& spokenAgainst)
{
    spokenAgainst = false;
    for (std::size_t level = 0; level < byLevel.size(); ++level) {
        if (Confirms(byLevel[level]))
            return static_cast<int>(level);
        if (SpeaksAgainst(byLevel[level])) {
            spokenAgainst = true;
            return -1;
        }
    }
    return -1;
}

bool FallsShortToConfirm(const PoseAgreement& patches, float grain)
{
    const int textured = patches.Textured();
    return textured >= kFewestToRefute &&
           static_cast<float>(patches.FallingShort(grain)) > kMostFallingShort * static_cast<float>(textured);
}

WholeFit FitWholeOverlap(const ScanPlacement& pose, const GrayPyramid& a, const GrayPyramid& b, std::string& how)
{
    bool settled = false;
    for (WindowSignal signal : {WindowSignal::SecondDifferences, WindowSignal::Gray}) {
        CMatrix<float> fitted = MatrixOf(pose);
        PixelFitReport report;
        if (FitSimilarityOnPixels(fitted, a, b, &report, signal) != PixelFitResult::Settled)
            continue;
        settled = true;
        const float move = PoseMove(pose, fitted, a, b);
        const bool shading = signal == WindowSignal::Gray;
        char line[160];
        std::snprintf(line, sizeof line, "its %s fitted whole settles %.2f px away, pinned to %.2f px, %.3f alike",
                      shading ? "shading" : "detail", static_cast<double>(move), static_cast<double>(report.looseness),
                      static_cast<double>(report.agreement));
        how = line;
        if (move <= kMostWholeMove && report.looseness <= kMostWholeLooseness &&
            (!shading || report.agreement >= kLeastShadingAgreement))
            return WholeFit::Holds;
    }
    return settled ? WholeFit::SettlesElsewhere : WholeFit::Unsettled;
}

namespace {

// The finest level on which the overlap confirms the layout, by its patches or a fit
// on the whole of it; the typical shortfall of its patches there.
OverlapVerdict ConfirmOverlap(const Overlap& o, const std::vector<OverlapFigures>& byLevel, const LayoutScene& scene)
{
    OverlapVerdict v;
    v.a = o.a, v.b = o.b;
    v.figures = byLevel.front();
    bool spokenAgainst = false;
    const int level = ConfirmingLevel(byLevel, spokenAgainst);
    if (level >= 0) {
        v.verdict = Verdict::Confirms;
        v.level = level;
        v.figures = byLevel[level];
    }
    const ScanPlacement pose = scene.Pose(o.a, o.b);
    if (v.verdict != Verdict::Confirms && !spokenAgainst &&
        FitWholeOverlap(pose, scene.grays[o.a], scene.grays[o.b], v.whole) == WholeFit::Holds) {
        v.verdict = Verdict::Confirms;
        v.level = 0;
    }
    if (v.verdict == Verdict::Confirms) {
        PatchMatchers matchers;
        v.atLayout =
            AgreementAt(scene.grays[o.a], scene.grays[o.b], pose, v.level, kMatchedPatches, kMatchReach, matchers);
        v.grain = v.atLayout.Typical();
        // Pinned on the part of it that repeats, while much of the rest falls far short.
        if (FallsShortToConfirm(v.atLayout, v.grain))
            v.verdict = Verdict::Silent;
    }
    return v;
}

// Whether an overlap that does not confirm the layout plainly refutes it on some level:
// most of its patches fall far short of what `grain` leaves.
void RefuteOverlap(OverlapVerdict& v, const LayoutScene& scene, float grain)
{
    PatchMatchers matchers;
    const ScanPlacement pose = scene.Pose(v.a, v.b);
    for (int level = 0; level < scene.levels; ++level) {
        const PoseAgreement at =
            AgreementAt(scene.grays[v.a], scene.grays[v.b], pose, level, kMatchedPatches, kMatchReach, matchers);
        if (at.Textured() >= kFewestToRefute &&
            static_cast<float>(at.FallingShort(grain)) >= kRefutingShare * static_cast<float>(at.Textured())) {
            v.verdict = Verdict::Refutes;
            v.level = level;
            v.atLayout = at;
            v.grain = grain;
            return;
        }
    }
}

}  // namespace

std::vector<OverlapVerdict> JudgeOverlaps(const std::vector<Overlap>& overlaps, const LayoutScene& scene,
                                          const std::vector<OverlapPatches>& finest)
{
    // Finest first: a coarser level is measured only for the overlaps no finer one
    // confirmed or spoke against.
    std::vector<std::vector<OverlapFigures>> figures(overlaps.size());
    std::vector<std::size_t> open(overlaps.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    for (int level = 0; level < scene.levels && !open.empty(); ++level) {
        std::vector<Overlap> unconfirmed;
        for (std::size_t i : open)
            unconfirmed.push_back(overlaps[i]);
        const std::vector<OverlapPatches> measured =
            level == 0 && finest.size() == overlaps.size() ? finest : MeasureOverlaps(unconfirmed, scene, level);
        std::vector<std::size_t> still;
        for (std::size_t k = 0; k < open.size(); ++k) {
            const std::size_t i = open[k];
            figures[i].push_back(FiguresOf(measured[k], scene.placements));
            const OverlapFigures& f = figures[i].back();
            EngineLogf("   %d-%d level %d: %d patches laid, %d with detail, %d pinned, %d agree (%.2f px rms), pin "
                       "the pair to %.3f px\n",
                       overlaps[i].a, overlaps[i].b, level, measured[k].laid, f.textured, f.found, f.agreeing,
                       static_cast<double>(f.rms), static_cast<double>(f.looseness));
            if (!Confirms(f) && !SpeaksAgainst(f))
                still.push_back(i);
        }
        open.swap(still);
    }
    std::vector<OverlapVerdict> verdicts(overlaps.size());
    ParallelFor(static_cast<int>(overlaps.size()),
                [&](int i) { verdicts[i] = ConfirmOverlap(overlaps[i], figures[i], scene); });
    SilenceLooseConfirmations(verdicts);
    const std::vector<float> grains = ScanGrains(verdicts, scene);
    ParallelFor(static_cast<int>(overlaps.size()), [&](int i) {
        if (verdicts[i].verdict != Verdict::Confirms)
            RefuteOverlap(verdicts[i], scene, std::max(grains[verdicts[i].a], grains[verdicts[i].b]));
    });
    return verdicts;
}

void SilenceLooseConfirmations(std::vector<OverlapVerdict>& verdicts)
{
    std::map<int, std::vector<std::size_t>> confirming;  // per scan, its confirming overlaps
    for (std::size_t i = 0; i < verdicts.size(); ++i)
        if (verdicts[i].verdict == Verdict::Confirms)
            for (int scan : {verdicts[i].a, verdicts[i].b})
                confirming[scan].push_back(i);
    // What the scan's best other confirming overlap falls short by; -1 without any.
    const auto bestBesides = [&](int scan, std::size_t overlap) {
        float best = -1.0f;
        for (std::size_t j : confirming[scan])
            if (j != overlap && (best < 0.0f || verdicts[j].grain < best))
                best = verdicts[j].grain;
        return best;
    };
    std::vector<std::size_t> loose;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const OverlapVerdict& v = verdicts[i];
        if (v.verdict != Verdict::Confirms || v.grain <= kLooseGrain)
            continue;
        const float best = std::max(bestBesides(v.a, i), bestBesides(v.b, i));
        if (best >= 0.0f && v.grain > kLooseGrainTimes * best)
            loose.push_back(i);
    }
    // All weighed against the confirmations as found, whichever comes first.
    for (std::size_t i : loose) {
        verdicts[i].verdict = Verdict::Silent;
        verdicts[i].loose = true;
    }
}

std::vector<float> ScanGrains(const std::vector<OverlapVerdict>& verdicts, const LayoutScene& scene)
{
    std::vector<float> grains(scene.placements.size(), kUsualGrain);
    for (int i : scene.scans) {
        std::vector<float> own;
        for (const OverlapVerdict& v : verdicts)
            if (v.verdict == Verdict::Confirms && (v.a == i || v.b == i))
                own.push_back(v.grain);
        if (!own.empty()) {
            std::nth_element(own.begin(), own.begin() + own.size() / 2, own.end());
            grains[i] = own[own.size() / 2];
        }
    }
    return grains;
}

const OverlapVerdict* VerdictOf(const std::vector<OverlapVerdict>& verdicts, int x, int y)
{
    for (const OverlapVerdict& v : verdicts)
        if ((v.a == x && v.b == y) || (v.a == y && v.b == x))
            return &v;
    return nullptr;
}
