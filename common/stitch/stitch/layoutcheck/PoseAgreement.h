#pragma once
// How two scans agree laid over each other one way: for each patch of A with detail
// that the pose lays inside B, how far B's gray values there (within a pixel or two)
// fall short of matching it, as one minus their correlation. Where the pose is right,
// that is the grain of the two scans and nothing more; a pose a period of a repeating
// picture away matches as closely where what repeats covers the overlap, and falls far
// short wherever something of the picture does not repeat.

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "MatchRefine.h"
#include "OverlapPatches.h"
#include "ScanPlacement.h"

struct PoseAgreement {
    std::vector<float> shortfalls;  // one a patch with detail, 1 - correlation

    int Textured() const { return static_cast<int>(shortfalls.size()); }
    // The shortfall of a typical patch: at a right pose, what grain alone leaves.
    float Typical() const;
    // Patches that match about as closely as grain `grain` allows, and that fall far short of it.
    int Matching(float grain) const;
    int FallingShort(float grain) const;
};

// A pose weighed against the layout's, patch by patch: each patch the moved pose lays
// inside B counts how much further short of matching it falls there than at the layout
// (or than the layout's typical patch, where the layout does not lay it inside B), in
// units of the grain, at most kMostTelling either way. Grain alone makes the sum
// wander by about the root of its count; a pose a period of a repeating picture away
// gathers no more, and one where something of the picture does not repeat gathers a
// lot.
struct PoseComparison {
    PoseAgreement layout, moved;  // each pose's patches
    float grain = 0.0f;           // the layout's typical patch's shortfall, the unit
    float excess = 0.0f;          // the sum
    int weighed = 0;              // of this many patches
};

constexpr float kMostTelling = 20.0f;

// How a patch read under a pose: how far short of matching it falls, and its mean
// gray value in A and in B where it matches best.
struct PatchRead {
    float shortfall = 0.0f;
    float mean = 0.0f, otherMean = 0.0f;
};

// What the layout's patches say does not hang on the moved pose: per patch corner, how
// it read at the layout (nothing where the patch is not read there), kept for every
// pose weighed against one layout of A on B on one level with one reach.
using LayoutShortfalls = std::map<std::pair<int, int>, std::optional<PatchRead>>;

// grain: the unit where the layout lays too few patches to measure its own. `known`,
// where given, keeps the layout's shortfalls from one call to the next.
PoseComparison ComparePoses(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& layout,
                            const ScanPlacement& moved, int level, int most, int reach, float grain,
                            PatchMatchers& matchers, LayoutShortfalls* known = nullptr);

// On level `level` of A, at most `most` patches; each sought `reach` pixels either way.
PoseAgreement AgreementAt(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& aOntoB, int level,
                          int most, int reach, PatchMatchers& matchers);
