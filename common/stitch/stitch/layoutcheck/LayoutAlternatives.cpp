/*
 * Finds parts of a scan layout that could as well sit a shift away. DistinctShifts turns voted
 * shifts into a short list of candidates, each followed by its opposite. For each shift,
 * FindAmbiguities grows from every scan the set that must move with it through overlaps that
 * disagree. It uses ShiftOverlaps to find each scan's neighbours and to weigh each overlap at most
 * once per shift. SmallestForDoubts then keeps, for each doubted shift, only the ambiguity moving
 * the fewest scans.
 */
#include "LayoutAlternatives.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

std::vector<std::pair<float, float>> DistinctShifts(const std::vector<SuspectShift>& shifts, float apart, int most)
{
    std::vector<SuspectShift> merged;
    // Merging is greedy: each shift joins the first merged entry within apart of it or of its
    // opposite, and that entry keeps its own position. E.g. (10, 0) of weight 3, then (-11, 0) of
    // weight 2 with apart 6, gives (10, 0) of weight 5, since 10 + (-11) is 1 off.
    for (const SuspectShift& s : shifts) {
        bool joined = false;
        for (SuspectShift& m : merged)
            for (float sign : {1.0f, -1.0f})
                if (!joined && std::hypot(m.row - sign * s.row, m.col - sign * s.col) <= apart) {
                    m.weight += s.weight;
                    joined = true;
                }
        if (!joined)
            merged.push_back(s);
    }
    // By weight, then by place, so that the order found does not decide.
    std::stable_sort(merged.begin(), merged.end(), [](const SuspectShift& x, const SuspectShift& y) {
        return x.weight != y.weight ? x.weight > y.weight : std::make_pair(x.row, x.col) < std::make_pair(y.row, y.col);
    });
    std::vector<std::pair<float, float>> distinct;
    // Yields two entries per kept shift, the shift then its opposite, and nothing when most is 0
    // or less.
    for (std::size_t i = 0; i < merged.size() && static_cast<int>(i) < most; ++i) {
        distinct.push_back({merged[i].row, merged[i].col});
        distinct.push_back({-merged[i].row, -merged[i].col});
    }
    return distinct;
}

namespace {

// One shift's overlaps among the scans (by position in them): each scan's neighbours in
// the scans' order, and what each of its overlaps says, weighed once when first asked.
class ShiftOverlaps {
public:
    // Keeps references to scans and weigh, so both must outlive the object.
    ShiftOverlaps(const std::vector<int>& scans, float row, float col, const ShiftNeighbours& near,
                  const ShiftWeigher& weigh)
        : m_scans(scans), m_row(row), m_col(col), m_weigh(weigh), m_neighbours(scans.size()),
          m_weighed(scans.size())
    {
        // When scan numbers repeat, emplace keeps the first position.
        std::map<int, int> position;
        for (std::size_t i = 0; i < scans.size(); ++i)
            position.emplace(scans[i], static_cast<int>(i));
        for (std::size_t x = 0; x < scans.size(); ++x) {
            for (int scan : near(scans[x], row, col)) {
                const auto at = position.find(scan);
                // Neighbours outside scans, and the scan itself, are dropped. The rest are sorted
                // and deduplicated, so k indexes m_weighed[x] too.
                if (at != position.end() && at->second != static_cast<int>(x))
                    m_neighbours[x].push_back(at->second);
            }
            std::sort(m_neighbours[x].begin(), m_neighbours[x].end());
            m_neighbours[x].erase(std::unique(m_neighbours[x].begin(), m_neighbours[x].end()), m_neighbours[x].end());
            m_weighed[x].resize(m_neighbours[x].size());
        }
    }

    const std::vector<int>& Neighbours(int x) const { return m_neighbours[x]; }
    // What the overlap of x with its k-th neighbour says of x moved by the shift.
    const WeighedShift& Outcome(int x, std::size_t k)
    {
        // Cached per (x, k). The pair in the other direction is weighed on its own, because x is
        // the scan moved.
        std::optional<WeighedShift>& w = m_weighed[x][k];
        if (!w)
            w = m_weigh(m_scans[x], m_scans[m_neighbours[x][k]], m_row, m_col);
        return *w;
    }

private:
    const std::vector<int>& m_scans;
    float m_row, m_col;
    const ShiftWeigher& m_weigh;
    std::vector<std::vector<int>> m_neighbours;
    std::vector<std::vector<std::optional<WeighedShift>>> m_weighed;
};

}  // namespace

std::vector<Ambiguity> FindAmbiguities(const std::vector<int>& scans,
                                       const std::vector<std::pair<float, float>>& shifts,
                                       const ShiftNeighbours& near, const ShiftWeigher& weigh)
{
    std::vector<Ambiguity> found;
    const int n = static_cast<int>(scans.size());
    for (const auto& shift : shifts) {
        ShiftOverlaps overlaps(scans, shift.first, shift.second, near, weigh);
        for (int seed = 0; seed < n; ++seed) {
            // What must move with the seed: every scan an overlap with a moved one
            // disagrees about, whatever order they are reached in.
            std::vector<bool> moved(scans.size(), false);
            // reached doubles as the queue of a breadth-first walk; moved guards it, so each scan
            // enters once.
            std::vector<int> reached{seed};
            moved[seed] = true;
            for (std::size_t at = 0; at < reached.size(); ++at) {
                const int x = reached[at];
                for (std::size_t k = 0; k < overlaps.Neighbours(x).size(); ++k) {
                    const int y = overlaps.Neighbours(x)[k];
                    if (!moved[y] && overlaps.Outcome(x, k).outcome == ShiftOutcome::Disagrees) {
                        moved[y] = true;
                        reached.push_back(y);
                    }
                }
            }
            // A set that reaches every scan is skipped, because moving the whole layout leaves no
            // cut to judge by.
            if (static_cast<int>(reached.size()) == n)
                continue;
            Ambiguity ambiguity;
            ambiguity.row = shift.first, ambiguity.col = shift.second;
            bool agrees = false;
            float atLayout = 0.0f, atShift = 0.0f;
            for (int x = 0; x < n; ++x) {
                if (!moved[x])
                    continue;
                ambiguity.moved.push_back(scans[x]);
                for (std::size_t k = 0; k < overlaps.Neighbours(x).size(); ++k) {
                    const int y = overlaps.Neighbours(x)[k];
                    if (moved[y])
                        continue;
                    // Cut pairs are stored with the smaller scan number first.
                    ambiguity.cut.push_back({std::min(scans[x], scans[y]), std::max(scans[x], scans[y])});
                    const WeighedShift& w = overlaps.Outcome(x, k);
                    agrees = agrees || w.outcome == ShiftOutcome::Agrees;
                    // E.g. two cut overlaps with 10 and 6 layout matches at asWell 0.5 need 8
                    // matches at the shift, so 5 + 2 = 7 rejects the part.
                    atLayout += w.asWell * w.matchingAtLayout, atShift += w.matchingAtShift;
                }
            }
            if (!agrees || atShift < atLayout)
                continue;
            // Found from another scan of the same part already.
            bool known = false;
            // moved is filled in position order, so the same part found from another seed gives an
            // equal vector. row and col come from the same shift entry, so exact comparison holds.
            for (const Ambiguity& a : found)
                known = known || (a.moved == ambiguity.moved && a.row == ambiguity.row && a.col == ambiguity.col);
            if (!known)
                found.push_back(std::move(ambiguity));
        }
    }
    return found;
}

std::vector<Ambiguity> SmallestForDoubts(const std::vector<Ambiguity>& found, const std::vector<SuspectShift>& doubts)
{
    // Returns the first doubt within kShiftsApart of the ambiguity's shift or its opposite, or -1
    // when there is none.
    auto doubtOf = [&](const Ambiguity& a) {
        for (std::size_t d = 0; d < doubts.size(); ++d)
            for (float sign : {1.0f, -1.0f})
                if (std::hypot(a.row - sign * doubts[d].row, a.col - sign * doubts[d].col) <= kShiftsApart)
                    return static_cast<int>(d);
        return -1;
    };
    std::vector<Ambiguity> kept;
    std::map<int, std::size_t> smallest;  // doubt -> its part in kept
    for (const Ambiguity& a : found) {
        const int d = doubtOf(a);
        if (d < 0) {
            kept.push_back(a);
            continue;
        }
        const auto at = smallest.find(d);
        if (at == smallest.end()) {
            smallest[d] = kept.size();
            kept.push_back(a);
        } else if (a.moved.size() < kept[at->second].moved.size()) {
            // A smaller part takes the earlier one's slot, so kept order follows first appearance;
            // a part of equal size leaves the earlier one in place.
            kept[at->second] = a;
        }
    }
    return kept;
}
