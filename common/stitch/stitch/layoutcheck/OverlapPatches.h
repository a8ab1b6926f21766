#pragma once
// The patches of one overlap of a layout: small squares of scan A laid over the part of
// A that the layout puts inside scan B, on one level of A's pyramid, each sought in B
// near where the layout lays it.

#include <vector>

#include "MatchRefine.h"
#include "PatchMatch.h"
#include "ScanPlacement.h"

struct PatchPair {
    float rowA = 0.0f, colA = 0.0f;  // the patch's centre, full-size pixels of A
    float rowB = 0.0f, colB = 0.0f;  // where B holds it, full-size pixels of B
    // The covariance of where the patch lies, full-size pixels of A squared.
    float rowRow = 0.0f, rowCol = 0.0f, colCol = 0.0f;
    float agreement = 0.0f;
};

struct OverlapPatches {
    int a = -1, b = -1;    // the scans
    int level = 0;         // of A's pyramid
    int laid = 0;          // patches laid over the overlap
    int textured = 0;      // of them, with gray values that vary enough to be sought
    std::vector<PatchPair> found;
};

// The least spread of a patch's gray values, gray levels, for it to be sought: below
// it a patch is blank paper or flat colour under the scanner's grain.
constexpr float kLeastPatchSpread = 3.0f;

// Patches of 16 pixels sought 5 either way; where an overlap is too narrow to hold a
// few of those, patches of 10 sought 3 either way.
class PatchMatchers {
public:
    PatchMatchers() : m_wide(16, 5), m_narrow(10, 3) {}
    // The one that lays at least `fewest` patches of level a inside level b under the
    // pose, the wide one first; the narrow one when neither does.
    PatchMatcher& For(const GrayScan& a, const GrayScan& b, const ScanPlacement& aOntoB, int fewest);
    PatchMatcher& Narrow() { return m_narrow; }

private:
    PatchMatcher m_wide, m_narrow;
};

// Patches an overlap must hold on a level to be sought there.
constexpr int kFewestPatches = 4;

// The whole-pixel grid of patch corners on level `level` of A whose windows aOntoB lays
// inside B, at most `most` of them, spread evenly.
std::vector<std::pair<int, int>> PatchCorners(const GrayScan& a, const GrayScan& b, const ScanPlacement& aOntoB,
                                              const PatchMatcher& matcher, int most);
// The same for the corners any of the poses lays inside B.
std::vector<std::pair<int, int>> PatchCorners(const GrayScan& a, const GrayScan& b,
                                              const std::vector<ScanPlacement>& poses, const PatchMatcher& matcher,
                                              int most);

// Seeks the patches of level `level` of A in B; at most `most` are laid.
OverlapPatches SeekPatches(int a, int b, const GrayPyramid& scanA, const GrayPyramid& scanB,
                           const ScanPlacement& aOntoB, int level, int most, PatchMatchers& matchers);
