// The verdict on a pair from what was found on its pixels and matches.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "PairRuling.h"

namespace {

// A pair of distinct matches whose overlap agrees well, alone at its model.
PairFindings Clean()
{
    PairFindings f;
    f.evidence = PairEvidence::Matches;
    f.least = 0.25f, f.leastFitted = 0.5f;
    f.judged = true;
    f.correlation = 0.9f;
    f.distinct = 200;
    f.weighedShifts = true;
    f.shifts.overlap = f.shifts.judged = true;
    f.shifts.coarseAtModel = 0.95f, f.shifts.atModel = 0.9f, f.shifts.rival = 0.3f;
    return f;
}

// Refused on what the pair alone shows, the layout's judgement may still take it.
enum Ruled { Agrees, ToLayout, Refused };

struct Case {
    const char* name;
    std::function<void(PairFindings&)> change;
    Ruled ruled;
    const char* why;  // a part of the reason given
};

TEST(PairRulingTest, EachFindingDecidesAsItShould)
{
    const Case cases[] = {
        {"clean", [](PairFindings&) {}, Agrees, ""},
        {"loose fit on blurred pixels", [](PairFindings& f) { f.evidence = PairEvidence::Loose; }, Refused, "loose"},
        // Blurred: the detail is grain, and only the shading's near-perfect agreement tells.
        {"pinned by shading that agrees",
         [](PairFindings& f) {
             f.evidence = PairEvidence::FittedOnShading, f.shadingAgreement = 0.999f;
             f.judged = false, f.correlation = 0.03f, f.shifts.judged = false;
         },
         Agrees, ""},
        {"pinned by shading that agrees only loosely",
         [](PairFindings& f) {
             f.evidence = PairEvidence::FittedOnShading, f.shadingAgreement = 0.9f;
             f.judged = false, f.shifts.judged = false;
         },
         Refused, "shading does not agree"},
        {"pinned by shading, but the detail there disagrees",
         [](PairFindings& f) {
             f.evidence = PairEvidence::FittedOnShading, f.shadingAgreement = 0.999f, f.least = f.leastFitted;
             f.correlation = 0.2f;
         },
         Refused, ""},
        {"fit did not settle", [](PairFindings& f) { f.evidence = PairEvidence::Unsettled, f.correlation = 0.5f; },
         Refused, "settle"},
        {"fit did not settle, overlap plainly disagrees",
         [](PairFindings& f) { f.evidence = PairEvidence::Unsettled, f.correlation = 0.1f; }, Refused, "settle"},
        // A narrow overlap whose detail agrees well under the matches.
        {"fit did not settle, overlap agrees surely",
         [](PairFindings& f) { f.evidence = PairEvidence::Unsettled, f.correlation = 0.7f; }, Agrees, ""},
        // Smooth colour agrees from afar: the finest level must have detail and agree.
        {"fit did not settle, nothing fine to judge by",
         [](PairFindings& f) {
             f.evidence = PairEvidence::Unsettled, f.correlation = 0.9f;
             f.shifts.judged = false, f.shifts.atModel = 0.44f;
         },
         Refused, "nothing fine"},
        {"fit did not settle, finest level disagrees",
         [](PairFindings& f) { f.evidence = PairEvidence::Unsettled, f.correlation = 0.9f, f.shifts.atModel = 0.5f; },
         Refused, "nothing fine"},
        {"fit settled away from many matches", [](PairFindings& f) { f.evidence = PairEvidence::SettledElsewhere; },
         ToLayout, "elsewhere than"},
        {"overlap disagrees", [](PairFindings& f) { f.correlation = 0.1f; }, Refused, ""},
        {"too small to fit, disagrees",
         [](PairFindings& f) {
             f.evidence = PairEvidence::TooSmallToFit, f.least = f.leastFitted, f.correlation = 0.3f;
         },
         Refused, "too small"},
        {"blank overlap, nothing to judge",
         [](PairFindings& f) { f.judged = false, f.correlation = 0.0f, f.weighedShifts = false; }, Agrees, "too little"},
        // A form printed down the page: a period of the scan away agrees as well.
        {"a period away as well", [](PairFindings& f) { f.period.tried = 2, f.period.best = 0.88f; }, Refused, "period"},
        // However faintly the pixels repeat, a copy a period away is no place the layout's
        // judgement could tell from the model's.
        {"a period away as well, no plain repeat",
         [](PairFindings& f) { f.correlation = 0.6f, f.period.tried = 1, f.period.best = 0.58f; }, Refused, "period"},
        {"a period away much worse", [](PairFindings& f) { f.period.tried = 2, f.period.best = 0.6f; }, Agrees, ""},
        // A sheet of tickets: another copy agrees plainly, if less than the model.
        {"a period away plainly alike", [](PairFindings& f) { f.period.tried = 1, f.period.best = 0.78f; }, Refused,
         "period"},
        // Tickets a strip wide: each strip holds one copy, so none repeats within a scan,
        // and the copy a period away agrees two thirds as well as the model.
        {"a period away two thirds as alike",
         [](PairFindings& f) { f.correlation = 0.87f, f.period.tried = 1, f.period.best = 0.72f; }, Refused, "period"},
        {"the shifted model leaves no overlap", [](PairFindings& f) { f.shifts.overlap = false; }, Refused, "no overlap"},
        {"coarse level disagrees", [](PairFindings& f) { f.shifts.coarseAtModel = 0.1f; }, Refused, "coarser"},
        {"better elsewhere", [](PairFindings& f) { f.shifts.elsewhere = f.shifts.repeats = true; }, ToLayout, "better"},
        // A look-alike a step away that no keypoint repeats at, against many distinct
        // matches: rows of cups, a horizon of trees.
        {"as well elsewhere, distinct matches hold", [](PairFindings& f) { f.shifts.repeats = true; }, Agrees,
         "distinct"},
        {"as well elsewhere, few distinct matches",
         [](PairFindings& f) { f.shifts.repeats = true, f.distinct = kDistinctMatchesFixModel - 1; }, ToLayout,
         "repeats"},
        {"as well elsewhere, fitted on pixels",
         [](PairFindings& f) { f.shifts.repeats = true, f.evidence = PairEvidence::FittedOnPixels; }, ToLayout, "repeats"},
        {"as well elsewhere, loosely agreeing matches",
         [](PairFindings& f) { f.shifts.repeats = true, f.correlation = 0.4f; }, ToLayout, "repeats"},
        // Too few for the count: near-alike lines of a listing gather hundreds of distinct
        // matches between scans far apart.
        {"as well elsewhere, distinct matches the count refused",
         [](PairFindings& f) { f.shifts.repeats = true, f.countAccepted = false; }, ToLayout, "repeats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairFindings f = Clean();
        c.change(f);
        const PairRuling ruling = RulePair(f);
        EXPECT_EQ(ruling.agree, c.ruled == Agrees);
        EXPECT_EQ(ruling.toLayout, c.ruled == ToLayout);
        EXPECT_NE(std::strstr(ruling.why, c.why), nullptr) << ruling.why;
    }
}

// A look-alike only a short step from the model is weighed by the layout's judgement
// against every overlap, the pair accepted; farther, one that is no plain repeat goes
// with the refused pair for the layout to weigh, and nearer, the pair is refused.
TEST(PairRulingTest, ShortLookAlikesAreLeftToTheLayout)
{
    struct Doubted {
        const char* name;
        std::function<void(PairFindings&)> change;
        Ruled ruled;
        int doubts;
    };
    const Doubted cases[] = {
        {"a period 15 px away", [](PairFindings& f) { f.period = {2, 0.88f, 15.0f, 0.0f, false}; }, Agrees, 1},
        {"a period 5 px away", [](PairFindings& f) { f.period = {2, 0.88f, 3.0f, 4.0f, true}; }, Refused, 0},
        {"a period 40 px away", [](PairFindings& f) { f.period = {2, 0.88f, 0.0f, 40.0f, true}; }, Refused, 0},
        {"as well a step 10 px away",
         [](PairFindings& f) { f.shifts.repeats = true, f.distinct = 0, f.shifts.rivalRow = 6, f.shifts.rivalCol = 8; },
         Agrees, 1},
        // Farther, the step goes with the refusal for the layout to weigh.
        {"as well a step 50 px away",
         [](PairFindings& f) { f.shifts.repeats = true, f.distinct = 0, f.shifts.rivalCol = 50; }, ToLayout, 1},
        {"both a short period and a short step",
         [](PairFindings& f) {
             f.period = {2, 0.88f, 15.0f, 0.0f, true};
             f.shifts.repeats = true, f.distinct = 0, f.shifts.rivalCol = -12;
         },
         Agrees, 2},
        {"a short period, but better elsewhere",
         [](PairFindings& f) { f.period = {2, 0.88f, 15.0f, 0.0f, true}, f.shifts.elsewhere = true; }, ToLayout, 2},
    };
    for (const Doubted& c : cases) {
        SCOPED_TRACE(c.name);
        PairFindings f = Clean();
        c.change(f);
        const PairRuling ruling = RulePair(f);
        EXPECT_EQ(ruling.agree, c.ruled == Agrees) << ruling.why;
        EXPECT_EQ(ruling.toLayout, c.ruled == ToLayout) << ruling.why;
        EXPECT_EQ(static_cast<int>(ruling.doubts.size()), c.doubts);
        if (c.ruled == Agrees) {
            EXPECT_NE(std::strstr(ruling.why, "left to the layout"), nullptr) << ruling.why;
        }
    }
    // The period's own frame goes with it.
    PairFindings f = Clean();
    f.period = {2, 0.88f, 15.0f, 0.0f, false};
    const PairRuling ruling = RulePair(f);
    ASSERT_EQ(ruling.doubts.size(), 1u);
    EXPECT_FALSE(ruling.doubts[0].inScanK);
    EXPECT_FLOAT_EQ(ruling.doubts[0].row, 15.0f);
}

}  // namespace

namespace {

// Where the pixels agree surely and clearly better than at the model, that is the place
// to weigh the pair at again.
TEST(PairRulingTest, ABetterPlaceIsSureAndClearlyBetter)
{
    struct Placed {
        const char* name;
        std::function<void(PairFindings&)> change;
        bool found;
        float row, col;
    };
    const Placed cases[] = {
        {"none", [](PairFindings&) {}, false, 0, 0},
        {"a period clearly better",
         [](PairFindings& f) { f.correlation = 0.4f, f.period = {2, 0.88f, 4.0f, 494.0f, false}; }, true, 4, 494},
        {"a period only as good", [](PairFindings& f) { f.correlation = 0.8f, f.period = {2, 0.88f, 4.0f, 494.0f, true}; },
         false, 0, 0},
        {"a period better, but not surely",
         [](PairFindings& f) { f.correlation = 0.3f, f.period = {2, 0.55f, 4.0f, 494.0f, true}; }, false, 0, 0},
        {"a step clearly better",
         [](PairFindings& f) { f.shifts.atModel = 0.5f, f.shifts.rival = 0.97f, f.shifts.rivalCol = -56; }, true, 0, -56},
        {"the step better by more than the period",
         [](PairFindings& f) {
             f.correlation = 0.6f, f.period = {2, 0.8f, 4.0f, 494.0f, true};
             f.shifts.atModel = 0.5f, f.shifts.rival = 0.97f, f.shifts.rivalCol = -56;
         },
         true, 0, -56},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.name);
        PairFindings f = Clean();
        c.change(f);
        DoubtShift place;
        ASSERT_EQ(BetterPlace(f, place), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(place.row, c.row);
            EXPECT_FLOAT_EQ(place.col, c.col);
        }
    }
}

}  // namespace
