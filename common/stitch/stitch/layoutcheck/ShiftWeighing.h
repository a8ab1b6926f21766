#pragma once
// The shifts a part of a layout might as well be moved by, and what each overlap says of
// one: the periods the scans of confirming overlaps repeat at and the shifts their
// candidate matches vote for, and the short look-alikes its pairs were accepted on the
// judgement of; an overlap weighed from both sides, on the level it was
// judged on and on the coarsest, at the layout and at the shift.

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "LayoutAlternatives.h"
#include "LayoutScene.h"
#include "OverlapVerdicts.h"
#include "PairRuling.h"
#include "RANSAC.h"
#include "ScanBoxes.h"
#include "ScanRepeats.h"

class ShiftWeighing {
public:
    ShiftWeighing(const LayoutScene& scene, const std::vector<OverlapVerdict>& verdicts,
                  const std::vector<ScanRepeats>& repeats, const MatchCoords& candidates, const PairDoubts& doubts);

    // The distinct shifts on the plane (both signs) suggested by the confirming overlaps
    // between scans of `group`, long enough to be a place elsewhere.
    std::vector<std::pair<float, float>> SuspectShifts(const std::vector<int>& group) const;
    // Of those, the short look-alikes the pairs of confirming overlaps in `group` were
    // accepted on the judgement of.
    std::vector<SuspectShift> DoubtShifts(const std::vector<int>& group) const;
    // Finds, at each shift, the scans of the group each overlaps at the layout or moved
    // by the shift, and weighs every such overlap, on every thread, for Neighbours and Weigh.
    void Prepare(const std::vector<int>& group, const std::vector<std::pair<float, float>>& shifts);
    // The scans of the group last prepared that x overlaps at the layout or moved by a
    // shift prepared.
    const std::vector<int>& Neighbours(int x, float row, float col) const;
    // Whether x and y lay most of the smaller over the other where either repeats
    // itself, and no move by a step it repeats at is told apart: a copy of a printed
    // block laid over another agrees as well as the block laid over itself, and nothing
    // in the overlap tells which it is.
    bool OverCopy(int x, int y);
    // What the overlap of x moved by the shift and y says of it; weighed once.
    WeighedShift Weigh(int x, int y, float row, float col);

    // x, y (x < y) and the shift x is moved by against y.
    using Key = std::tuple<int, int, float, float>;

private:
    // Per shift, per scan of the group, the scans of the group it overlaps at the layout
    // or moved by the shift.
    std::vector<std::vector<std::vector<int>>> NearAtShifts(const std::vector<int>& group,
                                                           const std::vector<std::pair<float, float>>& shifts) const;
    // Weighs the overlaps at their shifts on every thread, for Weigh.
    void WeighAll(const std::vector<Key>& keys);
    // Whether x and y overlap at the layout or with x moved by the shift.
    bool Overlap(int x, int y, float row, float col) const;
    // Calls visit(a, b) for every confirming overlap between scans of `group`.
    template <class Visit>
    void ForConfirmingOverlaps(const std::vector<int>& group, Visit visit) const;
    // The layout's side of one overlap's comparisons, per direction, level and reach:
    // read once for every shift the overlap is weighed at.
    using LayoutReads = std::map<std::tuple<int, int, int, int>, LayoutShortfalls>;
    // `wholeLeft`, where given, is set where the fit on the whole overlap decides, and
    // that fit is left to the caller.
    WeighedShift WeighOnce(int x, int y, float row, float col, LayoutReads* reads = nullptr,
                           bool* wholeLeft = nullptr) const;
    // Of an overlap confirmed by a fit on the whole of it.
    WeighedShift WeighWhole(int x, int y, float row, float col) const;
    // The shortest shift (full-size pixels) a level of scan x tells from the layout.
    float ShortestWeighed(int x, int level) const;
    // The share of the smaller of x and y that x moved by the shift lays over y.
    float OverlapShare(int x, int y, float row, float col) const;

    const LayoutScene& m_scene;
    const std::vector<OverlapVerdict>& m_verdicts;
    const std::vector<ScanRepeats>& m_repeats;
    const MatchCoords& m_candidates;
    const PairDoubts& m_doubts;
    std::vector<float> m_grains;
    std::map<Key, WeighedShift> m_weighed;
    std::vector<PlaneBox> m_boxes;
    // Per scan of the run, the scans an overlap verdict pairs it with, in order.
    std::vector<std::vector<int>> m_judgedWith;
    // Per shift prepared, per scan of the run, the scans of the group it overlaps.
    std::map<std::pair<float, float>, std::vector<std::vector<int>>> m_neighbours;
};
