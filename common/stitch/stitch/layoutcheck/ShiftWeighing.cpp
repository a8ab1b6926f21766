#include "ShiftWeighing.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "EngineLog.h"
#include "EngineThreads.h"
#include "PeriodSuspects.h"

namespace {

// Patches weighed at a shift, sought this far either way on the finest level and on
// coarser ones.
constexpr int kShiftPatches = 80;
constexpr int kShiftReach = 2;
constexpr int kCoarseShiftReach = 1;
// A shift is weighed on a level only where it reaches this many times the search, and
// this many of the level's pixels.
constexpr float kShiftReaches = 3.0f;
constexpr float kShiftPixels = 8.0f;
// Shifts shorter than this (full-size pixels on the plane) are the joint fit's to settle.
constexpr float kLeastShift = 32.0f;
// The weightiest this many distinct shifts are weighed (a page of text repeats its
// letters at many shifts, each weakly).
constexpr int kMostShifts = 8;
constexpr int kDoubtWeight = 1 << 20;
// A shifted pose disagrees where its patches fall short by this many grains more than
// at the layout, and by this many times the root of their count; otherwise it agrees
// where at least this many of its patches match, and this share of as many as the
// layout lays with detail.
constexpr float kLeastExcess = 6.0f;
constexpr float kExcessRoots = 3.0f;
constexpr int kFewestAgreeing = 3;
constexpr float kShareOfLayout = 0.15f;
// A shifted pose that lays less than this share of the smaller scan over the other is a
// sliver where a pattern matches by chance, not a place the scan could sit.
constexpr float kLeastOverlapShare = 0.03f;
// A part could as well sit elsewhere where its overlaps there match at least this share
// of the patches they match at the layout; of an overlap that lays most of the smaller
// scan on the other (a scan laid over a copy of itself, in a picture that repeats), a
// smaller share.
constexpr float kAsWell = 0.5f;
constexpr float kStacked = 0.6f;
constexpr float kAsWellStacked = 0.15f;
// A move by a period keeps enough of an overlap to tell it from the layout where it
// keeps this share of what the layout lays over each other.
constexpr float kKeptToTell = 0.5f;

// x moved by a shift against y is y moved back by it against x: one key for both.
ShiftWeighing::Key KeyOf(int x, int y, float row, float col)
{
    return x < y ? std::make_tuple(x, y, row, col) : std::make_tuple(y, x, -row, -col);
}

}  // namespace

ShiftWeighing::ShiftWeighing(const LayoutScene& scene, const std::vector<OverlapVerdict>& verdicts,
                             const std::vector<ScanRepeats>& repeats, const MatchCoords& candidates,
                             const PairDoubts& doubts)
    : m_scene(scene), m_verdicts(verdicts), m_repeats(repeats), m_candidates(candidates), m_doubts(doubts),
      m_grains(ScanGrains(verdicts, scene)), m_boxes(PlacedBoxes(scene)), m_judgedWith(scene.placements.size())
{
    for (const OverlapVerdict& v : verdicts)
        if (v.a < static_cast<int>(m_judgedWith.size()) && v.b < static_cast<int>(m_judgedWith.size()))
            m_judgedWith[v.a].push_back(v.b), m_judgedWith[v.b].push_back(v.a);
    for (std::vector<int>& with : m_judgedWith)
        std::sort(with.begin(), with.end());
}

template <class Visit>
void ShiftWeighing::ForConfirmingOverlaps(const std::vector<int>& group, Visit visit) const
{
    auto in = [&](int scan) { return std::find(group.begin(), group.end(), scan) != group.end(); };
    for (const OverlapVerdict& v : m_verdicts)
        if (v.verdict == Verdict::Confirms && in(v.a) && in(v.b))
            visit(v.a, v.b);
}

std::vector<std::pair<float, float>> ShiftWeighing::SuspectShifts(const std::vector<int>& group) const
{
    std::vector<SuspectShift> shifts;
    const std::vector<ScanPlacement>& placements = m_scene.placements;
    ForConfirmingOverlaps(group, [&](int a, int b) {
        for (int scan : {a, b})
            if (scan < static_cast<int>(m_repeats.size()))
                for (const RepeatPeriod& period : m_repeats[scan].periods) {
                    float r, c;
                    placements[scan].MapShift(period.row, period.col, r, c);
                    shifts.push_back({r, c, period.support});
                }
        for (const auto& direction : {std::make_pair(a, b), std::make_pair(b, a)}) {
            const int k = direction.first, l = direction.second;
            if (k >= static_cast<int>(m_candidates.size()) || l >= static_cast<int>(m_candidates[k].size()))
                continue;
            const std::vector<CMatrix<float>>& pair = m_candidates[k][l];
            if (pair.size() < 2 || pair[0].nCols() == 0)
                continue;
            for (const VotedShift& vote : VotedShifts(MatrixOf(m_scene.Pose(k, l)), pair[0], pair[1])) {
                float r, c;
                placements[k].MapShift(vote.row, vote.col, r, c);
                shifts.push_back({r, c, vote.votes});
            }
        }
    });
    shifts.erase(std::remove_if(shifts.begin(), shifts.end(),
                                [](const SuspectShift& d) { return std::hypot(d.row, d.col) < kLeastShift; }),
                 shifts.end());
    // What a pair was accepted on the judgement of is weighed first, however short.
    const std::vector<SuspectShift> doubts = DoubtShifts(group);
    shifts.insert(shifts.end(), doubts.begin(), doubts.end());
    return DistinctShifts(shifts, kShiftsApart, kMostShifts);
}

std::vector<SuspectShift> ShiftWeighing::DoubtShifts(const std::vector<int>& group) const
{
    std::vector<SuspectShift> shifts;
    ForConfirmingOverlaps(group, [&](int a, int b) {
        for (const auto& direction : {std::make_pair(a, b), std::make_pair(b, a)}) {
            const int k = direction.first, l = direction.second;
            if (k >= static_cast<int>(m_doubts.size()) || l >= static_cast<int>(m_doubts[k].size()))
                continue;
            for (const DoubtShift& doubt : m_doubts[k][l].shifts) {
                float r, c;
                m_scene.placements[doubt.inScanK ? k : l].MapShift(doubt.row, doubt.col, r, c);
                shifts.push_back({r, c, kDoubtWeight});
            }
        }
    });
    return shifts;
}

bool ShiftWeighing::Overlap(int x, int y, float row, float col) const
{
    return std::binary_search(m_judgedWith[x].begin(), m_judgedWith[x].end(), y) ||
           (m_boxes[x].Meets(m_boxes[y], row, col) &&
            LaysOver(m_scene.grays[x], m_scene.grays[y], m_scene.PoseMoved(x, y, row, col)));
}

void ShiftWeighing::Prepare(const std::vector<int>& group, const std::vector<std::pair<float, float>>& shifts)
{
    std::vector<std::vector<std::vector<int>>> near = NearAtShifts(group, shifts);
    m_neighbours.clear();
    std::vector<Key> keys;
    std::set<Key> listed;
    for (std::size_t s = 0; s < shifts.size(); ++s) {
        std::vector<std::vector<int>>& neighbours = m_neighbours[shifts[s]];
        neighbours.assign(m_scene.placements.size(), {});
        for (std::size_t x = 0; x < group.size(); ++x) {
            for (int y : near[s][x]) {
                const Key key = KeyOf(group[x], y, shifts[s].first, shifts[s].second);
                if (m_weighed.count(key) == 0 && listed.insert(key).second)
                    keys.push_back(key);
            }
            neighbours[group[x]] = std::move(near[s][x]);
        }
    }
    WeighAll(keys);
}

std::vector<std::vector<std::vector<int>>> ShiftWeighing::NearAtShifts(
    const std::vector<int>& group, const std::vector<std::pair<float, float>>& shifts) const
{
    // Only scans whose boxes meet are looked at closer: the judgement's cost grows with
    // the overlaps, not with the square of the scans at every shift.
    std::vector<std::vector<std::vector<int>>> near(shifts.size(), std::vector<std::vector<int>>(group.size()));
    ParallelFor(static_cast<int>(shifts.size() * group.size()), [&](int item) {
        const std::size_t s = item / group.size(), x = item % group.size();
        for (std::size_t y = 0; y < group.size(); ++y)
            if (x != y && Overlap(group[x], group[y], shifts[s].first, shifts[s].second))
                near[s][x].push_back(group[y]);
    });
    return near;
}

void ShiftWeighing::WeighAll(const std::vector<Key>& keys)
{
    // An overlap's shifts on one thread, which reads the layout's side once for all of
    // them; the lines are written in the order a single thread would weigh them.
    std::map<std::pair<int, int>, std::vector<std::size_t>> byOverlap;
    for (std::size_t i = 0; i < keys.size(); ++i)
        byOverlap[{std::get<0>(keys[i]), std::get<1>(keys[i])}].push_back(i);
    std::vector<const std::vector<std::size_t>*> overlaps;
    for (const auto& entry : byOverlap)
        overlaps.push_back(&entry.second);
    std::vector<WeighedShift> weighed(keys.size());
    std::vector<std::string> lines(keys.size());
    std::vector<char> wholeLeft(keys.size(), 0);
    ParallelFor(static_cast<int>(overlaps.size()), [&](int o) {
        LayoutReads reads;
        for (std::size_t i : *overlaps[o]) {
            EngineLogCapture capture;
            bool whole = false;
            weighed[i] = WeighOnce(std::get<0>(keys[i]), std::get<1>(keys[i]), std::get<2>(keys[i]),
                                   std::get<3>(keys[i]), &reads, &whole);
            wholeLeft[i] = whole ? 1 : 0;
            lines[i] = capture.Take();
        }
    });
    // Fits on whole overlaps, the costliest weighing, each on a thread of its own: one
    // overlap may want one at every shift.
    std::vector<std::size_t> wholes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (wholeLeft[i])
            wholes.push_back(i);
    ParallelFor(static_cast<int>(wholes.size()), [&](int w) {
        const std::size_t i = wholes[w];
        EngineLogCapture capture;
        weighed[i] = WeighWhole(std::get<0>(keys[i]), std::get<1>(keys[i]), std::get<2>(keys[i]), std::get<3>(keys[i]));
        lines[i] += capture.Take();
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EngineLogText(lines[i]);
        m_weighed.emplace(keys[i], weighed[i]);
    }
}

const std::vector<int>& ShiftWeighing::Neighbours(int x, float row, float col) const
{
    static const std::vector<int> none;
    const auto at = m_neighbours.find({row, col});
    return at == m_neighbours.end() || x >= static_cast<int>(at->second.size()) ? none : at->second[x];
}

WeighedShift ShiftWeighing::Weigh(int x, int y, float row, float col)
{
    const auto key = KeyOf(x, y, row, col);
    auto at = m_weighed.find(key);
    if (at == m_weighed.end())
        at = m_weighed.emplace(key, WeighOnce(std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key)))
                 .first;
    return at->second;
}

bool ShiftWeighing::OverCopy(int x, int y)
{
    auto repeats = [&](int scan) {
        return scan < static_cast<int>(m_repeats.size()) && !m_repeats[scan].periods.empty();
    };
    // A scan given twice is one view, however its picture repeats.
    const GrayScan& a = m_scene.grays[x].front();
    const GrayScan& b = m_scene.grays[y].front();
    if (a.rows == b.rows && a.cols == b.cols && a.pixels == b.pixels)
        return false;
    if (!(repeats(x) || repeats(y)) || OverlapShare(x, y, 0.0f, 0.0f) < kStacked)
        return false;
    // Each move by a period either scan repeats at must keep enough of the overlap to
    // weigh, and fail there the test the layout passed to confirm it: too many of its
    // patches fall far short. Only then does something of the overlap that does not
    // repeat tell this place from the copies. (A grain's excess alone does not: a
    // period read off keypoints is a pixel or two out, and copies of one print then
    // fall short by many grains.)
    const OverlapVerdict* v = VerdictOf(m_verdicts, x, y);
    const int level = v != nullptr && v->level >= 0 ? v->level : 0;
    const float grain = v != nullptr ? v->grain : std::max(m_grains[x], m_grains[y]);
    const float laid = OverlapShare(x, y, 0.0f, 0.0f);
    PatchMatchers matchers;
    for (int scan : {x, y})
        for (const RepeatPeriod& period : m_repeats[scan].periods)
            for (float sign : {1.0f, -1.0f}) {
                float row, col;
                m_scene.placements[scan].MapShift(sign * period.row, sign * period.col, row, col);
                if (OverlapShare(x, y, row, col) < kKeptToTell * laid)
                    return true;
                const PoseAgreement moved =
                    ComparePoses(m_scene.grays[x], m_scene.grays[y], m_scene.Pose(x, y), m_scene.PoseMoved(x, y, row, col),
                                 level, kShiftPatches, level == 0 ? kShiftReach : kCoarseShiftReach, grain, matchers)
                        .moved;
                if (!FallsShortToConfirm(moved, grain))
                    return true;
            }
    return false;
}

float ShiftWeighing::OverlapShare(int x, int y, float row, float col) const
{
    // On the plane, so that scans of differing sizes, turns and finest levels are
    // measured alike.
    const PlaneQuad moved = m_scene.Outline(x, row, col), other = m_scene.Outline(y);
    const float smaller = std::min(QuadArea(moved), QuadArea(other));
    return smaller > 0.0f ? CommonArea(moved, other) / smaller : 0.0f;
}

float ShiftWeighing::ShortestWeighed(int x, int level) const
{
    // A level whose pixels or search are nearly as wide as the shift cannot tell the two poses apart.
    const int reach = level == 0 ? kShiftReach : kCoarseShiftReach;
    return std::max(kShiftReaches * static_cast<float>(reach), kShiftPixels) * m_scene.Level(x, level).toFull;
}

WeighedShift ShiftWeighing::WeighWhole(int x, int y, float row, float col) const
{
    // Too few of its patches have detail to weigh a shift by; the fit on the whole of it
    // that confirmed the layout is made again from the moved pose.
    std::string how;
    const WholeFit fit = FitWholeOverlap(m_scene.PoseMoved(x, y, row, col), m_scene.grays[x], m_scene.grays[y], how);
    EngineLogf("    %d moved %.0f,%.0f against %d, whole: %s\n", x, static_cast<double>(row), static_cast<double>(col),
               y, how.c_str());
    WeighedShift weighed;
    weighed.outcome = fit == WholeFit::Holds              ? ShiftOutcome::Agrees
                      : fit == WholeFit::SettlesElsewhere ? ShiftOutcome::Disagrees
                                                          : ShiftOutcome::Silent;
    weighed.matchingAtLayout = weighed.matchingAtShift = 1.0f;
    weighed.asWell = kAsWell;
    return weighed;
}

WeighedShift ShiftWeighing::WeighOnce(int x, int y, float row, float col, LayoutReads* reads, bool* wholeLeft) const
{
    // Each overlap weighed from both sides (the patches of each scan sought in the
    // other), on the level the pair was judged on and on the coarsest, where soft detail
    // that a finer level sees as a ramp shows its shape.
    PatchMatchers matchers;
    const OverlapVerdict* v = VerdictOf(m_verdicts, x, y);
    const bool confirmed = v != nullptr && v->verdict == Verdict::Confirms;
    const float grain = confirmed ? v->grain : std::max(m_grains[x], m_grains[y]);
    int judged = 0;
    if (v != nullptr && v->level >= 0) {
        judged = v->level;
    } else {
        for (const OverlapVerdict& w : m_verdicts)
            if (w.verdict == Verdict::Confirms && (w.a == x || w.b == x || w.a == y || w.b == y))
                judged = std::max(judged, w.level);
    }
    bool agrees = false, disagrees = false;
    WeighedShift weighed;
    // A shift too short for the judged level to tell apart is weighed on the finest.
    if (std::hypot(row, col) < ShortestWeighed(x, judged))
        judged = 0;
    // The coarsest first: a shift that does not agree there is settled at a fraction of the cost.
    for (int level : {m_scene.levels - 1, judged}) {
        const int reach = level == 0 ? kShiftReach : kCoarseShiftReach;
        if (std::hypot(row, col) < ShortestWeighed(x, level))
            continue;
        auto known = [&](int a, int b) { return reads != nullptr ? &(*reads)[{a, b, level, reach}] : nullptr; };
        const PoseComparison fromX = ComparePoses(m_scene.grays[x], m_scene.grays[y], m_scene.Pose(x, y),
                                                  m_scene.PoseMoved(x, y, row, col), level, kShiftPatches, reach,
                                                  grain, matchers, known(x, y));
        const PoseComparison fromY = ComparePoses(m_scene.grays[y], m_scene.grays[x], m_scene.Pose(y, x),
                                                  m_scene.PoseMoved(y, x, -row, -col), level, kShiftPatches, reach,
                                                  grain, matchers, known(y, x));
        const int matching = fromX.moved.Matching(fromX.grain) + fromY.moved.Matching(fromY.grain);
        const int atLayout = fromX.layout.Matching(fromX.grain) + fromY.layout.Matching(fromY.grain);
        const int textured = fromX.layout.Textured() + fromY.layout.Textured();
        const float excess = fromX.excess + fromY.excess;
        const int count = fromX.weighed + fromY.weighed;
        if (level == judged) {
            weighed.matchingAtLayout = static_cast<float>(atLayout);
            weighed.matchingAtShift = static_cast<float>(matching);
        }
        const bool worse = excess >= std::max(kLeastExcess, kExcessRoots * std::sqrt(static_cast<float>(count)));
        EngineLogf("    %d moved %.0f,%.0f against %d, level %d: %d of %d patches with detail match (%d at the "
                   "layout), %.1f grains worse over %d\n",
                   x, static_cast<double>(row), static_cast<double>(col), y, level, matching,
                   fromX.moved.Textured() + fromY.moved.Textured(), atLayout, static_cast<double>(excess), count);
        disagrees = disagrees || worse;
        if (disagrees)
            break;
        // A sliver of what the layout laid over each other, matching, is no match as good.
        const float least = std::max(static_cast<float>(kFewestAgreeing), kShareOfLayout * static_cast<float>(textured));
        agrees = agrees ||
                 (!worse && static_cast<float>(matching) >= least && OverlapShare(x, y, row, col) >= kLeastOverlapShare);
        if (level == judged)
            break;
    }
    weighed.asWell = OverlapShare(x, y, 0.0f, 0.0f) >= kStacked ? kAsWellStacked : kAsWell;
    // An overlap the shift takes away, or leaves too little of, says nothing against it.
    weighed.outcome = disagrees ? ShiftOutcome::Disagrees : agrees ? ShiftOutcome::Agrees : ShiftOutcome::Silent;
    // Of an overlap confirmed only by a fit on the whole of it, too few patches have
    // detail to say it agrees as well; what they plainly disagree with stands.
    if (confirmed && !v->whole.empty() && !disagrees) {
        if (wholeLeft == nullptr)
            return WeighWhole(x, y, row, col);
        *wholeLeft = true;
    }
    return weighed;
}
