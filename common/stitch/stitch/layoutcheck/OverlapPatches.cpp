/*
 * Lays a grid of square patches over the part of scan A that a pose puts inside scan B, and seeks
 * each in B. PatchCorners bounds the grid by mapping B's corners back onto A, keeps corners whose
 * centre lands inside B with room for window and search, and thins them to a limit. SeekPatches
 * seeks each patch's whole-pixel shift and takes a median gain from the well-agreeing ones. It
 * then refines all of them under that gain into full-size positions and covariances.
 */
#include "OverlapPatches.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts a full-size point to B's level pixels and checks that it lies at least `margin` inside
// every edge.
bool InsideWithMargin(const GrayScan& b, float fullRow, float fullCol, float margin)
{
    const float r = b.Local(fullRow), c = b.Local(fullCol);
    return r >= margin && c >= margin && r <= static_cast<float>(b.rows - 1) - margin &&
           c <= static_cast<float>(b.cols - 1) - margin;
}

// Patches agreeing this well give the gain between the scans.
constexpr float kGainAgreement = 0.7f;

}  // namespace

std::vector<std::pair<int, int>> PatchCorners(const GrayScan& a, const GrayScan& b,
                                              const std::vector<ScanPlacement>& poses, const PatchMatcher& matcher,
                                              int most)
{
    // The margin turns A's reach into B's pixels by a.toFull / b.toFull; side 16, search 5 and
    // equal scales give (8 + 5 + 1) * 1.1 = 15.4.
    const int side = matcher.Side();
    // The window reaches half a side and the search beyond a patch's centre, in A's
    // pixels; B's may be a little smaller.
    const float margin =
        (0.5f * static_cast<float>(side) + static_cast<float>(matcher.Search()) + 1.0f) * a.toFull / b.toFull * 1.1f;
    const float half = 0.5f * static_cast<float>(side - 1);
    std::vector<std::pair<int, int>> all;
    // Only the corners within the box that each pose lays B's rectangle in, back on A's
    // grid, are tried: on a large scan most of the grid lies far from any overlap.
    int top = a.rows, bottom = -1, left = a.cols, right = -1;
    // Where no pose maps a corner of B to finite pixels of A, bottom stays -1 and no corner is
    // tried.
    for (const ScanPlacement& pose : poses) {
        const ScanPlacement back = pose.Inverse();
        for (float r : {b.Full(0.0f), b.Full(static_cast<float>(b.rows - 1))})
            for (float c : {b.Full(0.0f), b.Full(static_cast<float>(b.cols - 1))}) {
                float ra, ca;
                back.Map(r, c, ra, ca);
                const float lr = a.Local(ra), lc = a.Local(ca);
                if (!std::isfinite(lr) || !std::isfinite(lc))
                    continue;
                top = std::min(top, static_cast<int>(std::floor(std::max(lr, -1.0f))));
                bottom = std::max(bottom, static_cast<int>(std::ceil(std::min(lr, static_cast<float>(a.rows)))));
                left = std::min(left, static_cast<int>(std::floor(std::max(lc, -1.0f))));
                right = std::max(right, static_cast<int>(std::ceil(std::min(lc, static_cast<float>(a.cols)))));
            }
    }
    // Rounded down to a multiple of side, one cell before the box, which keeps the grid aligned to
    // A's origin for the thinning below: top 37 with side 16 gives (37 - 16) / 16 * 16 = 16.
    const int firstRow = std::max(0, (top - side) / side * side), firstCol = std::max(0, (left - side) / side * side);
    for (int top = firstRow; top + side <= a.rows && top <= bottom; top += side)
        for (int left = firstCol; left + side <= a.cols && left <= right; left += side)
            for (const ScanPlacement& pose : poses) {
                float r, c;
                pose.Map(a.Full(static_cast<float>(top) + half), a.Full(static_cast<float>(left) + half), r, c);
                if (InsideWithMargin(b, r, c, margin)) {
                    all.push_back({top, left});
                    // One pose laying the centre inside is enough; break keeps the corner from
                    // being added once per pose.
                    break;
                }
            }
    if (static_cast<int>(all.size()) <= most)
        return all;
    // Every k-th corner both ways of the grid they lie on.
    const int k = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(all.size()) / most)));
    // For example, 500 corners with most 80 give k = ceil(sqrt(6.25)) = 3, which keeps about one
    // corner in nine.
    std::vector<std::pair<int, int>> spread;
    for (const auto& corner : all)
        if ((corner.first / side) % k == 0 && (corner.second / side) % k == 0)
            spread.push_back(corner);
    return spread;
}

std::vector<std::pair<int, int>> PatchCorners(const GrayScan& a, const GrayScan& b, const ScanPlacement& aOntoB,
                                              const PatchMatcher& matcher, int most)
{
    return PatchCorners(a, b, std::vector<ScanPlacement>{aOntoB}, matcher, most);
}

PatchMatcher& PatchMatchers::For(const GrayScan& a, const GrayScan& b, const ScanPlacement& aOntoB, int fewest)
{
    // Counted without limit; the narrow matcher is returned when the wide one fits fewer than
    // `fewest`.
    return static_cast<int>(PatchCorners(a, b, aOntoB, m_wide, 1 << 30).size()) >= fewest ? m_wide : m_narrow;
}

OverlapPatches SeekPatches(int a, int b, const GrayPyramid& scanA, const GrayPyramid& scanB,
                           const ScanPlacement& aOntoB, int level, int most, PatchMatchers& matchers)
{
    OverlapPatches overlap;
    overlap.a = a, overlap.b = b, overlap.level = level;
    // An out-of-range level or an empty B yields the overlap with its scans and level set but no
    // patches.
    if (level < 0 || level >= static_cast<int>(scanA.size()) || scanB.empty())
        return overlap;
    const GrayScan& levelA = scanA[level];
    const GrayScan& levelB = LevelNear(scanB, levelA.toFull);
    PatchMatcher& matcher = matchers.For(levelA, levelB, aOntoB, kFewestPatches);
    // First each patch's best whole-pixel shift, and the gain between the scans where
    // patches agree well; then each refined under that one gain.
    struct Sought {
        int top, left;
        PatchFound found;
    };
    std::vector<Sought> sought;
    std::vector<float> gains;
    for (const auto& corner : PatchCorners(levelA, levelB, aOntoB, matcher, most)) {
        ++overlap.laid;
        if (!matcher.Read(levelA, corner.first, corner.second, levelB, aOntoB) ||
            matcher.Spread() < kLeastPatchSpread)
            continue;
        ++overlap.textured;
        const PatchFound found = matcher.Seek(matcher.Search());
        if (!found.found)
            continue;
        sought.push_back({corner.first, corner.second, found});
        if (found.agreement >= kGainAgreement)
            gains.push_back(found.gain);
    }
    float gain = 1.0f;
    // Fewer than three well-agreeing patches leave the gain at 1; otherwise the median is taken,
    // the upper middle for an even count: 0.9, 1.0, 1.1, 1.2 give 1.1.
    if (gains.size() >= 3) {
        std::nth_element(gains.begin(), gains.begin() + gains.size() / 2, gains.end());
        gain = gains[gains.size() / 2];
    }
    const float half = 0.5f * static_cast<float>(matcher.Side() - 1);
    const float toFull2 = levelA.toFull * levelA.toFull;
    for (Sought& s : sought) {
        // Read again, since the matcher holds only the patch it last read.
        if (!matcher.Read(levelA, s.top, s.left, levelB, aOntoB) || !matcher.Refine(s.found, gain))
            continue;
        PatchPair pair;
        const float row = static_cast<float>(s.top) + half, col = static_cast<float>(s.left) + half;
        pair.rowA = levelA.Full(row), pair.colA = levelA.Full(col);
        // The shift is added in A's level pixels, then mapped to full size and through the pose
        // into B's full-size pixels.
        aOntoB.Map(levelA.Full(row + s.found.dRow), levelA.Full(col + s.found.dCol), pair.rowB, pair.colB);
        // Level pixels squared become full-size pixels squared: 0.01 at toFull 4 becomes 0.16.
        pair.rowRow = s.found.rowRow * toFull2, pair.rowCol = s.found.rowCol * toFull2;
        pair.colCol = s.found.colCol * toFull2;
        pair.agreement = s.found.agreement;
        overlap.found.push_back(pair);
    }
    return overlap;
}
