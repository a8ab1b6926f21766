#pragma once
// The overlaps of a layout and their patches: which scans the layout lays over each
// other, each overlap's patches sought on a level, how they agree under the placements,
// and all scans fitted together on them, coarse level to fine.

#include <vector>

#include "LayoutScene.h"
#include "OverlapPatches.h"

struct Overlap {
    int a = 0, b = 0;  // a < b
};

// Whether the pose lays a few patches of A (of the narrow kind) inside B.
bool LaysOver(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& aOntoB);

// Every two judged scans the layout lays over each other.
std::vector<Overlap> FindOverlaps(const LayoutScene& scene);

// Patches laid over one overlap on one level, at most.
constexpr int kMostPatches = 160;

// Each overlap's patches on a level of its first scan, sought in its second.
std::vector<OverlapPatches> MeasureOverlaps(const std::vector<Overlap>& overlaps, const LayoutScene& scene, int level,
                                            int most = kMostPatches);

// How an overlap's patches agree under the placements.
struct OverlapFigures {
    int textured = 0, found = 0, agreeing = 0;
    float looseness = -1.0f;  // full-size pixels; -1 where they do not pin the pair
    float rms = 0.0f;         // of the agreeing patches' misfits, full-size pixels
};

// A patch agrees under the placements within this many of its standard errors.
constexpr float kAgreeingErrors = 3.0f;

OverlapFigures FiguresOf(const OverlapPatches& overlap, const std::vector<ScanPlacement>& placements);

// Moves the placements of every judged scan but the first so that the overlaps'
// patches, level by level from the coarsest, and the given matches agree; the patches
// measured on the finest level. Where each was found does not hang on the pose it was
// sought from, so they serve to judge the fitted layout too.
std::vector<OverlapPatches> FitOnPatches(LayoutScene& scene, const std::vector<Overlap>& overlaps,
                                         const std::vector<OverlapPatches>& matched);
