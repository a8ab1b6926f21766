#pragma once
// The verdict on a pair that RANSAC accepted, from all that was found on its pixels
// and its matches. Kept apart from the finding so that the rules read in one place.

#include <utility>
#include <vector>

#include "PeriodSuspects.h"
#include "ShiftVerdict.h"

// What an accepted pair's model rests on.
enum class PairEvidence {
    Matches,           // matches the pixels placed precisely
    FittedOnPixels,    // a fit on the overlap's pixels
    TooSmallToFit,     // matches on an overlap too small to fit on
    Unsettled,         // matches whose fit on the pixels did not settle
    SettledElsewhere,  // a fit on the pixels far from where many matches put the model
    Loose,             // a fit on the pixels that leaves turn and scale to chance
    FittedOnShading,   // a fit on the overlap's gray values, where its detail is grain
};

struct PairFindings {
    PairEvidence evidence = PairEvidence::Matches;
    float looseness = 0.0f;  // of a fit on the pixels, full-size pixels at the overlap's corners
    float shadingAgreement = 0.0f;  // of the gray values under a fit on the shading
    float least = 0.0f;      // the agreement the evidence must show
    float leastFitted = 0.0f;  // "minFittedAgreement"
    bool judged = false;     // the overlap has detail to judge by
    float correlation = 0.0f;  // of the overlap's detail under the model
    bool settledAway = false;  // loosely agreeing matches whose pixels settle elsewhere
    bool weighedShifts = false;
    ShiftVerdict shifts;
    PeriodSuspect period;
    // Tight matches placed on the pixels whose keypoints repeat nowhere in their scans.
    int distinct = 0;
    // Its match count accepted it: only then may its distinct matches outweigh a look-alike.
    bool countAccepted = true;
};

// A look-alike of an accepted pair's model a short shift away (full-size pixels of
// scan k, or of scan l for a period of l) that agrees about as well: the pair stands on
// the layout's judgement, which weighs each such shift against every overlap.
struct DoubtShift {
    float row = 0.0f, col = 0.0f;
    bool inScanK = true;
};

// What an accepted pair leaves to the layout's judgement.
struct PairDoubt {
    // Accepted only on the judgement: its matches place it, but a test of the pair alone
    // refused it (its count); it yields to the pairs accepted outright wherever they
    // disagree, and stands only where its overlap's pixels confirm it.
    bool provisional = false;
    float strength = 0.0f;  // how well its overlap's detail agrees under its model
    std::vector<DoubtShift> shifts;  // look-alikes the judgement weighs against every overlap
};
using PairDoubts = std::vector<std::vector<PairDoubt>>;  // [k][l]

struct PairRuling {
    PairRuling(bool agreeing = true, const char* reason = "", std::vector<DoubtShift> shifts = {},
               bool leftToLayout = false)
        : agree(agreeing), why(reason), doubts(std::move(shifts)), toLayout(leftToLayout)
    {
    }
    bool agree;
    const char* why;
    std::vector<DoubtShift> doubts;
    // Refused, but on what the pair alone shows of a model its matches place (a fit on
    // its pixels that settles a few pixels from its matches, a look-alike across its
    // overlap that is no period of either scan), not on its pixels disagreeing: the
    // layout's judgement may take it where it joins scans surer pairs leave apart,
    // weighing the look-alikes in `doubts` against every overlap.
    bool toLayout;
};


// Matches that many, each of a spot its scan does not repeat, fix a model that a
// look-alike a step away cannot move.
constexpr int kDistinctMatchesFixModel = 40;

PairRuling RulePair(const PairFindings& findings);

// Where the pair's pixels agree surely, and clearly better than at its model: with the
// model moved by a period or a shift its matches vote for, or by a step across the
// overlap. Where the picture repeats, the matches' consensus may sit on a look-alike of
// the true place. False where they agree best at the model.
bool BetterPlace(const PairFindings& findings, DoubtShift& place);
