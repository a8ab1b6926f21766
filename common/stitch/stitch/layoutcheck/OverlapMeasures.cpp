/*
 * Finds which scans the layout lays over each other, seeks each overlap's patches on a pyramid
 * level, sums how they agree under the placements, and fits all placements on them. FitOnPatches
 * alternates MeasureOverlaps and FitLayout from the coarsest level, so each level is sought from
 * the placements the coarser one left in the scene.
 */
#include "OverlapMeasures.h"

#include <algorithm>
#include <cmath>

#include "EngineThreads.h"
#include "ScanBoxes.h"

namespace {

// Patches a coarser level's fit lays over one overlap at most: it only brings the
// layout within the next level's reach.
constexpr int kMostCoarsePatches = 80;

}  // namespace

bool LaysOver(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& aOntoB)
{
    PatchMatchers matchers;
    const GrayScan& levelA = a.front();
    // No limit on corners (1 << 30), so the count is every corner of the narrow grid that lands
    // inside B with margin.
    return static_cast<int>(
               PatchCorners(levelA, LevelNear(b, levelA.toFull), aOntoB, matchers.Narrow(), 1 << 30).size()) >=
           kFewestPatches;
}

std::vector<Overlap> FindOverlaps(const LayoutScene& scene)
{
    const std::vector<std::vector<int>> near = MeetingBoxes(PlacedBoxes(scene), scene.scans);
    std::vector<std::vector<Overlap>> from(scene.scans.size());
    // Each task writes only its own from[x], and joining them in x order keeps the result the same
    // from run to run; y > x tries each pair once.
    ParallelFor(static_cast<int>(scene.scans.size()), [&](int x) {
        for (int y : near[x]) {
            const int a = scene.scans[x], b = scene.scans[y];
            if (y > x && LaysOver(scene.grays[a], scene.grays[b], scene.Pose(a, b)))
                from[x].push_back({a, b});
        }
    });
    std::vector<Overlap> overlaps;
    for (const std::vector<Overlap>& some : from)
        overlaps.insert(overlaps.end(), some.begin(), some.end());
    return overlaps;
}

std::vector<OverlapPatches> MeasureOverlaps(const std::vector<Overlap>& overlaps, const LayoutScene& scene, int level,
                                            int most)
{
    std::vector<OverlapPatches> measured(overlaps.size());
    ParallelFor(static_cast<int>(overlaps.size()), [&](int i) {
        const Overlap& o = overlaps[i];
        // Each task needs its own matchers, as a matcher holds the patch it last read.
        PatchMatchers matchers;
        // A pyramid with fewer levels is sought on its coarsest one.
        const int usable = std::min(level, static_cast<int>(scene.grays[o.a].size()) - 1);
        measured[i] = SeekPatches(o.a, o.b, scene.grays[o.a], scene.grays[o.b], scene.Pose(o.a, o.b), usable,
                                  most, matchers);
    });
    return measured;
}

OverlapFigures FiguresOf(const OverlapPatches& overlap, const std::vector<ScanPlacement>& placements)
{
    OverlapFigures f;
    f.textured = overlap.textured;
    f.found = static_cast<int>(overlap.found.size());
    double squares = 0.0;
    for (const PatchPair& patch : overlap.found) {
        const PatchMisfit misfit = MisfitOf(patch, placements[overlap.a], placements[overlap.b]);
        if (misfit.errors <= kAgreeingErrors) {
            ++f.agreeing;
            squares += static_cast<double>(misfit.pixels) * misfit.pixels;
        }
    }
    // rms stays 0 where none agree; agreeing misfits of 0.3 and 0.4 px give sqrt((0.09 + 0.16) /
    // 2) ≈ 0.35.
    if (f.agreeing > 0)
        f.rms = static_cast<float>(std::sqrt(squares / f.agreeing));
    f.looseness = OverlapLooseness(overlap, placements[overlap.a], placements[overlap.b], kAgreeingErrors);
    return f;
}

std::vector<OverlapPatches> FitOnPatches(LayoutScene& scene, const std::vector<Overlap>& overlaps,
                                         const std::vector<OverlapPatches>& matched)
{
    // The first listed scan stays fixed; every other listed scan may move.
    std::vector<bool> moving(scene.placements.size(), false);
    for (std::size_t i = 1; i < scene.scans.size(); ++i)
        moving[scene.scans[i]] = true;
    std::vector<OverlapPatches> finest;
    for (int level = scene.levels - 1; level >= 0; --level) {
        std::vector<OverlapPatches> all =
            MeasureOverlaps(overlaps, scene, level, level == 0 ? kMostPatches : kMostCoarsePatches);
        // Copied before the matches are appended, so only patches are returned.
        if (level == 0)
            finest = all;
        all.insert(all.end(), matched.begin(), matched.end());
        FitLayout(scene.placements, scene.frames, moving, all);
    }
    return finest;
}
