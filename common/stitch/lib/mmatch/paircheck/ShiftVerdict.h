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

#include "MatchRefine.h"
#include "Matrix.h"

struct ShiftVerdict {
    bool overlap = false;  // the model puts part of scan k inside scan l
    bool judged = false;   // the overlap has detail to judge by
    float coarseStep = 0.0f, fineStep = 0.0f;  // full-size pixels per step of the two levels
    float coarseDetail = 0.0f, fineDetail = 0.0f;  // RMS of the detail over the overlap, gray levels
    float coarseAtModel = 0.0f;  // the coarse level's correlation within a step of the model
    float atModel = 0.0f;        // the fine level's
    float rival = -1.0f;         // the best other alignment, weighed on the fine level
    float rivalRow = 0.0f, rivalCol = 0.0f;  // its shift, full-size pixels of scan k
    bool elsewhere = false;  // the scans agree better at the rival
    bool repeats = false;    // nearly as well
};

// model maps full-size (row, column) positions of scan k onto scan l (a similarity or
// a homography).
ShiftVerdict JudgeShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to);
