#pragma once
// The accepted pairs of a set weighed against each other. Each pair's model carries one
// scan onto another; around a loop of pairs (k onto l onto m and back onto k) the models
// must bring every point of k back where it started, and where two pairs lay scans k and
// m over each other through l, k and m must agree there. A loop that does not close, or
// an overlap so made whose pixels disagree, holds a wrong pair however well each pair
// agreed alone: a repeat a period away, a fit slid along shading.

#include <functional>
#include <vector>

#include "Matrix.h"

struct PairModel {
    int k = 0, l = 0;      // the model carries scan k's full-size (row, column) onto scan l's
    CMatrix<float> model;  // 3 x 3, a similarity
    // Where the model was fitted: the middle of its matches, in k and in l.
    float anchorK[2] = {0, 0}, anchorL[2] = {0, 0};
};

// Whether scans k and m, laid on each other by `model` (k onto m), plainly disagree on
// their pixels; false where there is too little to tell.
using OverlapDisagrees = std::function<bool(int k, int m, const CMatrix<float>& model)>;

// How well scans k and l agree on their own overlap's pixels under their pair's model
// (k onto l), as a correlation; not a number where there is too little to tell.
using PairAgreement = std::function<float(int k, int l, const CMatrix<float>& model)>;

struct LoopRefusal {
    int k = 0, l = 0;       // the pair refused, k < l
    std::vector<int> loop;  // the scans of an open loop it was in, in order
    float gap = 0.0f;       // how far that loop is open, full-size pixels; 0 for an overlap that disagrees
};

// Loops of three and four pairs, and overlaps two pairs make, among the pairs given
// (one model for each unordered pair) of `scans` scans. While any is open, the pairs
// found in the most open ones and the fewest closed ones are refused; where several
// stand alike, the pixels of each one's own overlap are weighed (with `agreement`, when
// given), and those that agree clearly worse than the best of them go alone; otherwise
// no one of them can be told a wrong one, and all go. A loop is open when it carries
// its first scan's points where the loop's pairs were fitted more than `tolerance`
// pixels away. Once every short loop closes, each pair is weighed against the shortest
// way round it through the others, open beyond `tolerance` for every four of its pairs:
// in a large layout a pair between scans far apart closes no short loop.
std::vector<LoopRefusal> RefuseOpenLoops(const std::vector<PairModel>& pairs, int scans, float tolerance,
                                         const OverlapDisagrees& disagrees, const PairAgreement& agreement = nullptr);
