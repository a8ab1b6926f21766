#include "PairLoops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "Linalg.h"
#include "MatrixFun.h"

namespace {

class PairGraph {
public:
    PairGraph(const std::vector<PairModel>& pairs, int scans)
        : m_scans(scans), m_models(static_cast<std::size_t>(scans) * scans), m_alive(m_models.size(), false),
          m_anchors(m_models.size())
    {
        for (const PairModel& p : pairs) {
            const CMatrix<float>& m = p.model;
            if (!(std::isfinite(m(0, 0)) && m(2, 2) != 0.0f))
                continue;
            At(m_models, p.k, p.l) = m;
            At(m_models, p.l, p.k) = Inverse3x3(m);
            At(m_alive, p.k, p.l) = At(m_alive, p.l, p.k) = true;
            At(m_anchors, p.k, p.l) = {p.anchorK[0], p.anchorK[1]};
            At(m_anchors, p.l, p.k) = {p.anchorL[0], p.anchorL[1]};
        }
    }

    int Scans() const { return m_scans; }
    bool Alive(int k, int l) const { return At(m_alive, k, l); }
    void Refuse(int k, int l) { At(m_alive, k, l) = At(m_alive, l, k) = false; }
    const CMatrix<float>& Carry(int k, int l) const { return At(m_models, k, l); }
    // Where in scan k the pair of k and l was fitted.
    const std::array<float, 2>& Anchor(int k, int l) const { return At(m_anchors, k, l); }

    // The model of going round the scans in order, from the first onto the first.
    CMatrix<float> Around(const std::vector<int>& loop) const
    {
        CMatrix<float> m = Carry(loop[0], loop[1]);
        for (std::size_t i = 1; i < loop.size(); ++i)
            m = Carry(loop[i], loop[(i + 1) % loop.size()]) * m;
        return m;
    }

private:
    template <class T>
    typename std::vector<T>::reference At(std::vector<T>& v, int k, int l)
    {
        return v[static_cast<std::size_t>(k) * m_scans + l];
    }
    template <class T>
    typename std::vector<T>::const_reference At(const std::vector<T>& v, int k, int l) const
    {
        return v[static_cast<std::size_t>(k) * m_scans + l];
    }

    int m_scans;
    std::vector<CMatrix<float>> m_models;
    std::vector<bool> m_alive;
    std::vector<std::array<float, 2>> m_anchors;
};

// How far going round the loop carries its first scan's points where it overlaps the
// scans before and after it in the loop: there the pairs were fitted, and there the
// picture shows a loop that does not close. Far from them the models only extrapolate.
float Gap(const PairGraph& graph, const std::vector<int>& loop)
{
    const CMatrix<float> m = graph.Around(loop);
    float worst = 0.0f;
    for (const std::array<float, 2>& p : {graph.Anchor(loop[0], loop[1]), graph.Anchor(loop[0], loop.back())}) {
        const float r = m(0, 0) * p[0] + m(0, 1) * p[1] + m(0, 2), c = m(1, 0) * p[0] + m(1, 1) * p[1] + m(1, 2);
        worst = std::max(worst, std::hypot(r - p[0], c - p[1]));
    }
    return worst;
}

// Loops this long or longer are the long ones, weighed once the short ones close.
constexpr std::size_t kLongLoop = 5;

// A long loop gathers each pair's fraction of a pixel; it is open beyond the short
// loops' tolerance for every four of its pairs.
float LongLoopTolerance(float tolerance, std::size_t pairs)
{
    return tolerance * static_cast<float>(pairs) / 4.0f;
}

// The scans of the shortest way from l back to k through the pairs alive other than k-l
// itself, as a loop starting k, l; empty where there is none.
std::vector<int> ShortestWayRound(const PairGraph& graph, int k, int l)
{
    const int n = graph.Scans();
    std::vector<int> from(static_cast<std::size_t>(n), -1);
    std::vector<int> queue{l};
    from[l] = l;
    for (std::size_t at = 0; at < queue.size() && from[k] < 0; ++at) {
        const int a = queue[at];
        for (int b = 0; b < n; ++b)
            if (from[b] < 0 && graph.Alive(a, b) && !(a == l && b == k)) {
                from[b] = a;
                queue.push_back(b);
            }
    }
    if (from[k] < 0)
        return {};
    // k's way back to l, then round: k, l, ..., the scan before k.
    std::vector<int> back;
    for (int at = from[k]; at != l; at = from[at])
        back.push_back(at);
    std::vector<int> loop{k, l};
    loop.insert(loop.end(), back.rbegin(), back.rend());
    return loop;
}

struct Tally {
    int open = 0, closed = 0;
    std::vector<int> worstLoop;
    float worstGap = -1.0f;
};

// A wrong pair's own overlap agrees by chance at best (lines of a listing alike, not the
// same), a right one as well as the scans' grain allows: a pair whose overlap agrees
// by this much less than the best of the pairs weighed with it is told a wrong one.
constexpr float kClearlyWorse = 0.15f;

// Of pairs the loops cannot tell apart, those whose own overlaps agree clearly worse
// than the best one's; all of them where none does, or where one has too little to
// tell by.
template <class Agrees>
std::vector<std::pair<int, int>> ClearlyWorse(const std::vector<std::pair<int, int>>& pairs, Agrees agrees)
{
    std::vector<float> alike;
    for (const auto& [k, l] : pairs) {
        alike.push_back(agrees(k, l));
        if (std::isnan(alike.back()))
            return pairs;
    }
    const float best = *std::max_element(alike.begin(), alike.end());
    std::vector<std::pair<int, int>> worse;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (alike[i] <= best - kClearlyWorse)
            worse.push_back(pairs[i]);
    return worse.empty() ? pairs : worse;
}

}  // namespace

std::vector<LoopRefusal> RefuseOpenLoops(const std::vector<PairModel>& pairs, int scans, float tolerance,
                                         const OverlapDisagrees& disagrees, const PairAgreement& agreement)
{
    const int n = scans;
    PairGraph graph(pairs, n);
    // Whether scans k and m, laid on each other through l, disagree: the models of a pair
    // never change, so each is asked once.
    std::map<std::tuple<int, int, int>, bool> asked;
    // How each pair's own overlap agrees: a pair's model never changes either.
    std::map<std::pair<int, int>, float> agreeing;
    const auto agrees = [&](int k, int l) {
        auto it = agreeing.find({k, l});
        if (it == agreeing.end())
            it = agreeing.emplace(std::make_pair(k, l), agreement(k, l, graph.Carry(k, l))).first;
        return it->second;
    };
    std::vector<LoopRefusal> refused;
    for (;;) {
        std::vector<Tally> tally(static_cast<std::size_t>(n) * n);
        bool anyOpen = false;
        // The pairs of a loop, or of a path of two when not `round`.
        const auto count = [&](const std::vector<int>& loop, bool round, bool open, float gap) {
            anyOpen = anyOpen || open;
            const std::size_t steps = round ? loop.size() : loop.size() - 1;
            for (std::size_t i = 0; i < steps; ++i) {
                const int a = loop[i], b = loop[(i + 1) % loop.size()];
                Tally& t = tally[static_cast<std::size_t>(std::min(a, b)) * n + std::max(a, b)];
                if (!open) {
                    ++t.closed;
                    continue;
                }
                ++t.open;
                if (gap > t.worstGap)
                    t.worstGap = gap, t.worstLoop = loop;
            }
        };
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                if (b == a || !graph.Alive(a, b))
                    continue;
                for (int c = 0; c < n; ++c) {
                    if (c == a || c == b || !graph.Alive(b, c))
                        continue;
                    // Three pairs round: each triangle once, from its least scan.
                    if (b > a && c > b && graph.Alive(c, a)) {
                        const std::vector<int> loop{a, b, c};
                        const float gap = Gap(graph, loop);
                        count(loop, true, gap > tolerance, gap);
                    }
                    // Four round, from the least scan, one way of the two.
                    for (int d = 0; d < n; ++d) {
                        if (d <= a || b <= a || c <= a || d <= b || d == c || !graph.Alive(c, d) ||
                            !graph.Alive(d, a))
                            continue;
                        const std::vector<int> loop{a, b, c, d};
                        const float gap = Gap(graph, loop);
                        count(loop, true, gap > tolerance, gap);
                    }
                    // Two pairs laying a on c where no pair of their own stands.
                    if (a < c && !graph.Alive(a, c) && disagrees) {
                        const auto key = std::make_tuple(a, b, c);
                        auto it = asked.find(key);
                        if (it == asked.end()) {
                            it = asked.emplace(key, disagrees(a, c, graph.Carry(b, c) * graph.Carry(a, b))).first;
                        }
                        if (it->second)
                            count({a, b, c}, false, true, 0.0f);
                    }
                }
            }
        // Once every short loop closes, each pair against the shortest way round it
        // through the others: a pair between scans far apart in a large layout (a page
        // whose lines look alike) closes no short loop, yet leaves the long one open.
        if (!anyOpen)
            for (int k = 0; k < n; ++k)
                for (int l = k + 1; l < n; ++l) {
                    if (!graph.Alive(k, l))
                        continue;
                    const std::vector<int> loop = ShortestWayRound(graph, k, l);
                    if (loop.size() < kLongLoop)
                        continue;
                    const float gap = Gap(graph, loop);
                    count(loop, true, gap > LongLoopTolerance(tolerance, loop.size()), gap);
                }
        if (!anyOpen)
            return refused;
        // The pairs in the most open loops; of those, in the fewest closed ones.
        int most = 0;
        for (const Tally& t : tally)
            most = std::max(most, t.open);
        int fewestClosed = 1 << 30;
        for (const Tally& t : tally)
            if (t.open == most)
                fewestClosed = std::min(fewestClosed, t.closed);
        std::vector<std::pair<int, int>> convicted;
        for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l) {
                const Tally& t = tally[static_cast<std::size_t>(k) * n + l];
                if (t.open == most && t.closed == fewestClosed)
                    convicted.push_back({k, l});
            }
        if (convicted.size() > 1 && agreement)
            convicted = ClearlyWorse(convicted, agrees);
        for (const auto& [k, l] : convicted) {
            const Tally& t = tally[static_cast<std::size_t>(k) * n + l];
            graph.Refuse(k, l);
            refused.push_back({k, l, t.worstLoop, std::max(t.worstGap, 0.0f)});
        }
    }
}
