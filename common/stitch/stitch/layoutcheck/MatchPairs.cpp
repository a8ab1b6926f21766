#include "MatchPairs.h"

#include <algorithm>
#include <cmath>

namespace {

// The least spread (full-size pixels) a match is taken to have: matches aligned on the
// pixels lie this close at best.
constexpr float kLeastSpread = 0.1f;
// Matches of one pair are not independent (several on one blob, all from one fit): the
// pair counts as this many at most.
constexpr float kMostIndependent = 50.0f;

}  // namespace

std::vector<OverlapPatches> MatchPairs(const std::vector<CMatrix<float>>& points,
                                       const std::vector<std::vector<CMatrix<int>>>& matches,
                                       const std::vector<int>& scans, const std::vector<ScanPlacement>& placements)
{
    std::vector<OverlapPatches> pairs;
    for (int k : scans)
        for (int l : scans) {
            if (k == l || k >= static_cast<int>(matches.size()) || l >= static_cast<int>(matches[k].size()))
                continue;
            const CMatrix<int>& m = matches[k][l];
            const int count = m.nCols();
            if (count == 0)
                continue;
            OverlapPatches pair;
            pair.a = k, pair.b = l;
            std::vector<float> misfits;
            for (int i = 0; i < count; ++i) {
                PatchPair p;
                p.rowA = points[k](0, m(0, i)), p.colA = points[k](1, m(0, i));
                p.rowB = points[l](0, m(1, i)), p.colB = points[l](1, m(1, i));
                p.agreement = 1.0f;
                float ra, ca, rb, cb;
                placements[k].Map(p.rowA, p.colA, ra, ca);
                placements[l].Map(p.rowB, p.colB, rb, cb);
                misfits.push_back(std::hypot(ra - rb, ca - cb) / placements[k].Scale());
                pair.found.push_back(p);
            }
            // The spread of each axis from the median distance (a Rayleigh's median is
            // 1.177 of its axes' spread).
            std::nth_element(misfits.begin(), misfits.begin() + count / 2, misfits.end());
            const float spread = std::max(kLeastSpread, misfits[count / 2] / 1.177f);
            const float variance = spread * spread * std::max(1.0f, static_cast<float>(count) / kMostIndependent);
            for (PatchPair& p : pair.found)
                p.rowRow = p.colCol = variance;
            pairs.push_back(std::move(pair));
        }
    return pairs;
}
