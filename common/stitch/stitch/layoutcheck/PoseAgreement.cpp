#include "PoseAgreement.h"

#include <algorithm>


namespace {

// A patch matches as closely as grain allows within this many times the grain's
// shortfall (the two scans' grain differs from patch to patch), and falls far short
// beyond this many; the grain's shortfall is taken as at least the second figure, so
// that near-perfect scans do not call a patch a hair off far short.
constexpr float kMatchingTimes = 3.0f;
constexpr float kShortTimes = 10.0f;
constexpr float kLeastGrain = 0.003f;

}  // namespace

float PoseAgreement::Typical() const
{
    if (shortfalls.empty())
        return 0.0f;
    std::vector<float> sorted = shortfalls;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
}

int PoseAgreement::Matching(float grain) const
{
    const float most = kMatchingTimes * std::max(grain, kLeastGrain);
    return static_cast<int>(std::count_if(shortfalls.begin(), shortfalls.end(), [&](float s) { return s <= most; }));
}

int PoseAgreement::FallingShort(float grain) const
{
    const float least = kShortTimes * std::max(grain, kLeastGrain);
    return static_cast<int>(std::count_if(shortfalls.begin(), shortfalls.end(), [&](float s) { return s >= least; }));
}

PoseAgreement AgreementAt(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& aOntoB, int level,
                          int most, int reach, PatchMatchers& matchers)
{
    PoseAgreement result;
    if (a.empty() || b.empty())
        return result;
    const GrayScan& levelA = a[std::min(level, static_cast<int>(a.size()) - 1)];
    const GrayScan& levelB = LevelNear(b, levelA.toFull);
    PatchMatcher& matcher = matchers.For(levelA, levelB, aOntoB, kFewestPatches);
    for (const auto& corner : PatchCorners(levelA, levelB, aOntoB, matcher, most)) {
        if (!matcher.Read(levelA, corner.first, corner.second, levelB, aOntoB) ||
            matcher.Spread() < kLeastPatchSpread)
            continue;
        result.shortfalls.push_back(1.0f - matcher.BestAgreement(reach, 0, 0));
    }
    return result;
}

PoseComparison ComparePoses(const GrayPyramid& a, const GrayPyramid& b, const ScanPlacement& layout,
                            const ScanPlacement& moved, int level, int most, int reach, float grain,
                            PatchMatchers& matchers, LayoutShortfalls* known)
{
    PoseComparison result;
    if (a.empty() || b.empty())
        return result;
    const GrayScan& levelA = a[std::min(level, static_cast<int>(a.size()) - 1)];
    const GrayScan& levelB = LevelNear(b, levelA.toFull);
    PatchMatcher& matcher = matchers.For(levelA, levelB, layout, kFewestPatches);
    std::vector<std::pair<float, float>> pairs;  // per patch: shortfall at the layout (-1: none), at the move
    for (const auto& corner : PatchCorners(levelA, levelB, {layout, moved}, matcher, most)) {
        float shortfall[2] = {-1.0f, -1.0f};
        for (int pose = 0; pose < 2; ++pose) {
            std::optional<float> read;
            const auto kept = pose == 0 && known != nullptr ? known->find(corner) : LayoutShortfalls::iterator();
            if (pose == 0 && known != nullptr && kept != known->end())
                read = kept->second;
            else if (matcher.Read(levelA, corner.first, corner.second, levelB, pose == 0 ? layout : moved) &&
                     matcher.Spread() >= kLeastPatchSpread)
                read = 1.0f - matcher.BestAgreement(reach, 0, 0);
            if (pose == 0 && known != nullptr && kept == known->end())
                known->emplace(corner, read);
            if (read) {
                shortfall[pose] = *read;
                (pose == 0 ? result.layout : result.moved).shortfalls.push_back(*read);
            }
        }
        if (shortfall[1] >= 0.0f)
            pairs.push_back({shortfall[0], shortfall[1]});
    }
    constexpr int kFewestForGrain = 5;
    result.grain = result.layout.Textured() >= kFewestForGrain ? result.layout.Typical() : grain;
    const float unit = std::max(result.grain, kLeastGrain);
    // A patch the layout does not lay inside B is weighed against the layout's mean
    // patch (its worst tenth left out): grain's shortfalls spread to one side, and a
    // middle one would make every patch look worse.
    float typical = unit;
    if (!result.layout.shortfalls.empty()) {
        std::vector<float> sorted = result.layout.shortfalls;
        std::sort(sorted.begin(), sorted.end());
        sorted.resize(sorted.size() - sorted.size() / 10);
        typical = 0.0f;
        for (float v : sorted)
            typical += v / static_cast<float>(sorted.size());
    }
    for (const auto& p : pairs) {
        const float atLayout = p.first >= 0.0f ? p.first : typical;
        result.excess += std::max(-kMostTelling, std::min(kMostTelling, (p.second - atLayout) / unit));
        ++result.weighed;
    }
    return result;
}
