#include "PoseAgreement.h"

#include <algorithm>
#include <cmath>


namespace {

// A patch matches as closely as grain allows within this many times the grain's
// shortfall (the two scans' grain differs from patch to patch), and falls far short
// beyond this many; the grain's shortfall is taken as at least the second figure, so
// that near-perfect scans do not call a patch a hair off far short.
constexpr float kMatchingTimes = 3.0f;
constexpr float kShortTimes = 10.0f;
constexpr float kLeastGrain = 0.003f;

// A patch's shade departs from the layout's where its mean gray value in B lies off what
// the layout's patches make of B's against A's by this many times their own typical
// departure, and by this many gray levels at least; it then falls short as a patch
// that does not correlate at all.
constexpr float kShadeTimes = 4.0f;
constexpr float kLeastShadeLevels = 8.0f;
constexpr float kShadeShortfall = 1.0f;
constexpr std::size_t kFewestForShade = 5;

// B's shade against A's over an overlap at the layout: a gain and an offset, and how
// far a patch typically departs from them.
class ShadeMap {
public:
    explicit ShadeMap(const std::vector<PatchRead>& reads)
    {
        if (reads.size() < kFewestForShade)
            return;
        double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
        for (const PatchRead& r : reads)
            n += 1, sa += r.mean, sb += r.otherMean, saa += static_cast<double>(r.mean) * r.mean,
                sab += static_cast<double>(r.mean) * r.otherMean;
        const double spread = saa - sa * sa / n;
        if (!(spread > 0.0))
            return;
        m_gain = static_cast<float>((sab - sa * sb / n) / spread);
        m_offset = static_cast<float>((sb - m_gain * sa) / n);
        std::vector<float> departures;
        for (const PatchRead& r : reads)
            departures.push_back(std::fabs(Departure(r)));
        std::nth_element(departures.begin(), departures.begin() + departures.size() / 2, departures.end());
        m_typical = departures[departures.size() / 2];
        m_known = true;
    }
    bool Departs(const PatchRead& r) const
    {
        return m_known && std::fabs(Departure(r)) > std::max(kShadeTimes * m_typical, kLeastShadeLevels);
    }

private:
    float Departure(const PatchRead& r) const { return r.otherMean - (m_gain * r.mean + m_offset); }

    bool m_known = false;
    float m_gain = 1.0f, m_offset = 0.0f, m_typical = 0.0f;
};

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
    // Per patch the moved pose reads: how it read at the layout, if it did, and at the move.
    std::vector<std::pair<std::optional<PatchRead>, PatchRead>> reads;
    std::vector<PatchRead> layoutReads;
    const auto readAt = [&](const std::pair<int, int>& corner, const ScanPlacement& pose) -> std::optional<PatchRead> {
        if (!matcher.Read(levelA, corner.first, corner.second, levelB, pose) || matcher.Spread() < kLeastPatchSpread)
            return std::nullopt;
        int row = 0, col = 0;
        const float agreement = matcher.BestAgreement(reach, 0, 0, row, col);
        return PatchRead{1.0f - agreement, matcher.Mean(), matcher.OtherMean(row, col)};
    };
    for (const auto& corner : PatchCorners(levelA, levelB, {layout, moved}, matcher, most)) {
        std::optional<PatchRead> atLayout;
        const auto kept = known != nullptr ? known->find(corner) : LayoutShortfalls::iterator();
        if (known != nullptr && kept != known->end()) {
            atLayout = kept->second;
        } else {
            atLayout = readAt(corner, layout);
            if (known != nullptr)
                known->emplace(corner, atLayout);
        }
        if (atLayout) {
            result.layout.shortfalls.push_back(atLayout->shortfall);
            layoutReads.push_back(*atLayout);
        }
        if (const std::optional<PatchRead> atMove = readAt(corner, moved))
            reads.push_back({atLayout, *atMove});
    }
    // Correlations leave out each patch's own shade: a pattern whose outlines repeat
    // (the mortar of bricks, the grout of tiles) matches a step of it away however
    // the bricks' shades differ. A patch whose shade at the move departs from what the
    // layout's patches make of B's shade against A's falls short however its outline
    // matches.
    const ShadeMap shade(layoutReads);
    for (auto& r : reads) {
        if (shade.Departs(r.second))
            r.second.shortfall = std::max(r.second.shortfall, kShadeShortfall);
        result.moved.shortfalls.push_back(r.second.shortfall);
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
    for (const auto& r : reads) {
        const float atLayout = r.first ? r.first->shortfall : typical;
        result.excess += std::max(-kMostTelling, std::min(kMostTelling, (r.second.shortfall - atLayout) / unit));
        ++result.weighed;
    }
    return result;
}
