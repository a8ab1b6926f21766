#pragma once
// A pair's model moved across its overlap, and how the two scans' detail agrees at
// each shift. On a picture that repeats (rows of panels, tiles, bricks, a grate) the
// scans agree as well a period away as where they truly meet, and a model found there
// is a guess; along a soft edge through smooth colour they agree all along the edge.
// Where the model truly lies, the agreement peaks there and nowhere else.
//
// The whole overlap is searched on a coarse level; what agrees there (a line of text
// seen from afar is a gray stripe) is weighed again on the finest level with detail to
// judge by, together with the shifts of a few of its pixels round the model.

#include <vector>

#include "MatchRefine.h"
#include "Matrix.h"

struct ShiftScan {
    float step = 0.0f;    // full-size pixels of scan k per step
    float detail = 0.0f;  // RMS of scan k's (smoothed) second differences over the overlap
    int rowReach = 0;     // steps tried either way
    int colReach = 0;
    // Row-major over shifts (-rowReach..rowReach) x (-colReach..colReach): the
    // correlation of the two scans' second differences with the model moved that far
    // in scan k, and the samples it rests on.
    std::vector<float> correlation;
    std::vector<int> samples;

    bool Empty() const { return correlation.empty(); }
    int Index(int dRow, int dCol) const { return (dRow + rowReach) * (2 * colReach + 1) + dCol + colReach; }
};

// model maps full-size (row, column) positions of scan k onto scan l (a similarity or
// a homography). The level is the finest one (from the pyramids' last, halved further)
// on which the overlap holds at most `budget` samples; the reach is the overlap's
// extent either way (half of it along a long overlap). Empty when the model leaves no
// overlap.
ShiftScan ScanShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget);

// What the shifts say of the model.
struct ShiftVerdict {
    bool overlap = false;  // the model puts part of scan k inside scan l
    bool judged = false;   // the overlap has detail to judge by
    float coarseStep = 0.0f, fineStep = 0.0f;  // full-size pixels per step of the two levels
    float coarseDetail = 0.0f, fineDetail = 0.0f;  // RMS of the smoothed second differences over the overlap
    float coarseAtModel = 0.0f;  // the coarse level's correlation within a step of the model
    float atModel = 0.0f;        // the fine level's
    float rival = -1.0f;         // the best other alignment, weighed on the fine level
    float rivalRow = 0.0f, rivalCol = 0.0f;  // its shift, full-size pixels of scan k
    bool elsewhere = false;  // the scans agree better at the rival
    bool repeats = false;    // nearly as well
};

ShiftVerdict JudgeShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to);
