#include "PairRuling.h"

#include <cmath>

namespace {

// Overlap detail agreeing this well under a model is no chance likeness; a repeat
// is left to the shift and period checks.
constexpr float kSureAgreement = 0.6f;
// Agreement this close to the model's a period away: the overlap holds only what
// repeats. Where it is itself high, the repeat is plain, and the model may be but one
// of several copies lying over each other (a sheet of tickets): a wider margin.
constexpr float kPeriodMargin = 0.1f;
constexpr float kPlainRepeat = 0.65f;
constexpr float kPlainRepeatMargin = 0.2f;
// Shading alone fixes a model only where the two scans' gray values agree nearly
// perfectly under it: strangers' smooth shading can correlate well.
constexpr float kSureShading = 0.95f;
// A look-alike at least this far from the model and less than the second figure away
// (full-size pixels) is left to the layout's judgement: nearer, nothing weighs it
// apart; farther, a copy of a printed block may lie wholly over another.
// A model moved elsewhere agrees clearly better than the model where it agrees by this
// much more.
constexpr float kClearlyBetterAway = 0.15f;
constexpr float kLeastDoubt = 8.0f;
constexpr float kMostDoubt = 32.0f;

// The look-alike (row, col) away, where the shift is one the layout's judgement weighs.
bool Doubt(float row, float col, bool inScanK, std::vector<DoubtShift>& doubts)
{
    const float length = std::hypot(row, col);
    if (!(length >= kLeastDoubt && length < kMostDoubt))
        return false;
    doubts.push_back({row, col, inScanK});
    return true;
}

// The refusal of a pair its matches place, left to the layout's judgement.
PairRuling LeftToLayout(const char* why)
{
    return {false, why, {}, true};
}

}  // namespace

PairRuling RulePair(const PairFindings& f)
{
    // The overlap's own pixels plainly disagree under the model: nothing to weigh.
    const bool disagrees = f.judged && f.correlation < f.least;
    const auto doubtful = [&](const char* why) { return disagrees ? PairRuling{false, why} : LeftToLayout(why); };
    switch (f.evidence) {
    case PairEvidence::SettledElsewhere:
        return doubtful(" (they settle elsewhere than the matches say)");
    case PairEvidence::Unsettled:
        // Matches no pixel placed and no fit could settle (a narrow overlap leaves its
        // turn to the fit): nothing fixes the model to a pixel unless the overlap's
        // detail agrees well under it.
        if (!(f.judged && f.correlation >= kSureAgreement))
            return {false, " (a fit on them does not settle)"};
        break;
    case PairEvidence::Loose:
        return {false, " (a fit on them leaves turn and scale loose)"};
    case PairEvidence::FittedOnShading:
        if (f.shadingAgreement < kSureShading)
            return {false, " (their shading does not agree)"};
        break;
    default:
        break;
    }
    if (disagrees)
        return {false, f.evidence == PairEvidence::TooSmallToFit ? " (an overlap too small to fit on)" : ""};
    if (f.settledAway)
        return LeftToLayout(" (they settle elsewhere than the matches say)");
    const float periodMargin = f.period.best >= kPlainRepeat ? kPlainRepeatMargin : kPeriodMargin;
    std::vector<DoubtShift> doubts;
    if (f.judged && f.period.tried > 0 && f.period.best > f.correlation - periodMargin &&
        !Doubt(f.period.row, f.period.col, f.period.inScanK, doubts)) {
        // A copy of a printed block may lie over another wherever the pair sits, and
        // the layout's judgement cannot tell a copy a period away from the place itself.
        return {false, " (they agree as well a period of the scan away)"};
    }
    const char* doubted = " (as well a short step away: left to the layout)";
    if (!f.weighedShifts)
        return {true, !doubts.empty() ? doubted : f.judged ? "" : " (too little to judge)", doubts};
    const ShiftVerdict& s = f.shifts;
    if (!s.overlap)
        return {false, " (the model leaves no overlap)"};
    // Unsettled matches stand only on detail fine enough to place them: on smooth colour
    // the overlap agrees from afar pixels away from where they lie.
    if (f.evidence == PairEvidence::Unsettled && !(s.judged && s.atModel >= kSureAgreement))
        return {false, " (a fit on them does not settle, and nothing fine enough judges them)"};
    if (s.judged && s.coarseAtModel < f.least)
        return {false, " (they do not agree on a coarser level)"};
    if (s.judged && s.elsewhere) {
        doubts.push_back({s.rivalRow, s.rivalCol, true});
        return {false, " (they agree better elsewhere)", doubts, true};
    }
    if (s.judged && s.repeats) {
        // A look-alike a step away that no keypoint of either scan repeats at: the
        // picture does not repeat there, and many distinct matches hold the model. Matches
        // too few for their count hold nothing against it: near-alike lines of a listing
        // gather hundreds between scans far apart.
        const bool matchesHold = f.evidence == PairEvidence::Matches && f.countAccepted &&
                                 f.distinct >= kDistinctMatchesFixModel && f.correlation >= f.leastFitted;
        if (matchesHold)
            return {true, " (as well elsewhere, but distinct matches hold it)", doubts};
        if (!Doubt(s.rivalRow, s.rivalCol, true, doubts)) {
            doubts.push_back({s.rivalRow, s.rivalCol, true});
            return {false, " (they agree as well elsewhere: the picture repeats)", doubts, true};
        }
    }
    return {true, !doubts.empty() ? doubted : "", doubts};
}

bool BetterPlace(const PairFindings& f, DoubtShift& place)
{
    // Each against the model as measured alike: the period on the whole overlap, the
    // step on the finest level with detail.
    float margin = kClearlyBetterAway;
    bool found = false;
    if (f.judged && f.period.tried > 0 && f.period.best >= kSureAgreement &&
        f.period.best - f.correlation >= margin) {
        margin = f.period.best - f.correlation;
        place = {f.period.row, f.period.col, f.period.inScanK};
        found = true;
    }
    const ShiftVerdict& s = f.shifts;
    if (f.weighedShifts && s.judged && s.rival >= kSureAgreement && s.rival - s.atModel > margin) {
        place = {s.rivalRow, s.rivalCol, true};
        found = true;
    }
    return found;
}
