#include "LayoutAlternatives.h"

#include <algorithm>
#include <cmath>
#include <map>

std::vector<std::pair<float, float>> DistinctShifts(const std::vector<SuspectShift>& shifts, float apart, int most)
{
    std::vector<SuspectShift> merged;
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
    for (std::size_t i = 0; i < merged.size() && static_cast<int>(i) < most; ++i) {
        distinct.push_back({merged[i].row, merged[i].col});
        distinct.push_back({-merged[i].row, -merged[i].col});
    }
    return distinct;
}

std::vector<Ambiguity> FindAmbiguities(const std::vector<int>& scans,
                                       const std::vector<std::pair<float, float>>& shifts,
                                       const std::function<bool(int x, int y, float row, float col)>& overlap,
                                       const ShiftWeigher& weigh)
{
    std::vector<Ambiguity> found;
    for (const auto& shift : shifts) {
        // Each scan moved against each other scan by this shift, weighed once.
        std::map<std::pair<int, int>, WeighedShift> weighed;
        auto outcome = [&](int x, int y) {
            const auto key = std::make_pair(x, y);
            auto at = weighed.find(key);
            if (at == weighed.end())
                at = weighed.emplace(key, weigh(x, y, shift.first, shift.second)).first;
            return at->second;
        };
        for (int seed : scans) {
            std::vector<bool> moved(scans.size(), false);
            auto index = [&](int scan) {
                return static_cast<int>(std::find(scans.begin(), scans.end(), scan) - scans.begin());
            };
            moved[index(seed)] = true;
            for (bool grew = true; grew;) {
                grew = false;
                for (int x : scans) {
                    if (!moved[index(x)])
                        continue;
                    for (int y : scans) {
                        if (moved[index(y)] || !overlap(x, y, shift.first, shift.second))
                            continue;
                        if (outcome(x, y).outcome == ShiftOutcome::Disagrees) {
                            moved[index(y)] = true;
                            grew = true;
                        }
                    }
                }
            }
            Ambiguity ambiguity;
            ambiguity.row = shift.first, ambiguity.col = shift.second;
            bool agrees = false;
            float atLayout = 0.0f, atShift = 0.0f;
            for (int x : scans) {
                if (!moved[index(x)]) {
                    continue;
                }
                ambiguity.moved.push_back(x);
                for (int y : scans)
                    if (!moved[index(y)] && overlap(x, y, shift.first, shift.second)) {
                        ambiguity.cut.push_back({std::min(x, y), std::max(x, y)});
                        const WeighedShift w = outcome(x, y);
                        agrees = agrees || w.outcome == ShiftOutcome::Agrees;
                        atLayout += w.asWell * w.matchingAtLayout, atShift += w.matchingAtShift;
                    }
            }
            if (!agrees || atShift < atLayout || ambiguity.moved.size() == scans.size())
                continue;
            // Found from another scan of the same part already.
            bool known = false;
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
            kept[at->second] = a;
        }
    }
    return kept;
}
