#pragma once
// A pair's model moved by a period its scans repeat at. Where the overlap holds only
// what repeats, the model a period away explains the pixels as well as the model
// itself, however far the period reaches, and the matches cannot tell the two apart:
// many of them fit the moved model too. (Along a line of text the letters repeat and
// the pixels, seen from a few pixels off, agree nearly as well a word away; but the
// matches, each of one letter of one word, do not follow.) Besides the periods each
// scan shows within itself, the shifts the matches themselves vote for are weighed: a
// period nearly as long as a scan shows too little within it to be found there. A
// voted shift longer than the scan is no step of a pattern it shows; the layout's
// judgement weighs such votes over the whole layout.

#include <utility>
#include <vector>

#include "MatchRefine.h"
#include "Matrix.h"
#include "ScanRepeats.h"

struct PeriodSuspect {
    int tried = 0;           // moved models that keep enough of the overlap and of the matches
    float best = -1.0f;      // the best agreement among them
    float row = 0.0f, col = 0.0f;  // the period that gave it, full-size pixels
    bool inScanK = true;     // a period of scan k (else of scan l)
};

// Shifts in scan k (full-size pixels) that a pair's matches (p1 in k, p2 in l, 2 x m)
// say its model (k onto l) might be moved by: each match votes for the shift that
// would carry it onto its point in l. Matches of a block printed several times split
// between the copies; a picture that only looks alike elsewhere (letters along a
// line) gathers no votes. The best voted first, at most a few.
struct VotedShift {
    float row = 0.0f, col = 0.0f;  // full-size pixels of scan k
    int votes = 0;
};
std::vector<VotedShift> VotedShifts(const CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2);

// model maps full-size (row, column) positions of scan k onto scan l; p1 and p2 are
// all the pair's matches (2 x m, full-size (row, column) in k and in l); keptSamples
// is how many samples the model's own overlap gave OverlapAgreement. A moved model is
// weighed on the pixels when it keeps a share of those samples and fits a share of
// the matches the model fits.
PeriodSuspect WeighPeriods(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                           const ScanRepeats& repeatsK, const ScanRepeats& repeatsL, const CMatrix<float>& p1,
                           const CMatrix<float>& p2, int keptSamples);

// The model moved by a shift of scan k (where k is read from) or of scan l (where l is).
CMatrix<float> MovedModel(const CMatrix<float>& model, float row, float col, bool inScanK);
