/*
 * Judges a layout's included scans on their pixels and writes back which stand and where.
 * JudgeLayout frames each scan, fits all placements jointly on overlap patches, and takes each
 * overlap's verdict. It then narrows the scans in a fixed order: those the standing pairs lay,
 * then those without a plainly disagreeing overlap, then those that could not sit elsewhere, then
 * the standing pairs again. The survivors are refitted alone, and their cameras are set from the
 * fitted placements. The `why` map is shared across these steps; later steps overwrite a scan's
 * reason, and it is read only for scans left out.
 */
#include "LayoutJudge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "EngineLog.h"
#include "LayoutAlternatives.h"
#include "LayoutScene.h"
#include "LogTime.h"
#include "MatchPairs.h"
#include "OverlapMeasures.h"
#include "OverlapVerdicts.h"
#include "PlacementCameras.h"
#include "ShiftWeighing.h"
#include "StandingPairs.h"

namespace {

bool Holds(const std::vector<int>& scans, int scan)
{
    // Linear search; the lists here hold at most the run's scans.
    return std::find(scans.begin(), scans.end(), scan) != scans.end();
}

// Scans linked by confirming overlaps other than those listed as unsure, largest group
// first (of two alike, the one found first).
std::vector<std::vector<int>> Groups(const std::vector<int>& scans, const std::vector<OverlapVerdict>& verdicts,
                                     const std::vector<std::pair<int, int>>& unsure)
{
    // Each group is grown in place: `group` lengthens while `at` walks it, so every newly reached
    // scan is itself searched for further confirming overlaps.
    std::vector<std::vector<int>> groups;
    std::vector<bool> grouped(scans.size(), false);
    for (std::size_t start = 0; start < scans.size(); ++start) {
        if (grouped[start])
            continue;
        std::vector<int> group{scans[start]};
        grouped[start] = true;
        for (std::size_t at = 0; at < group.size(); ++at)
            for (const OverlapVerdict& v : verdicts) {
                // `unsure` is matched against the verdict's exact ordered (a, b), so an entry must
                // be stored in that order to cut the link.
                if (v.verdict != Verdict::Confirms ||
                    std::find(unsure.begin(), unsure.end(), std::make_pair(v.a, v.b)) != unsure.end())
                    continue;
                // -1 when the verdict does not touch this scan; verdicts whose other scan is not
                // in `scans` are skipped by the next test.
                const int to = v.a == group[at] ? v.b : v.b == group[at] ? v.a : -1;
                const auto slot = std::find(scans.begin(), scans.end(), to);
                if (slot == scans.end() || grouped[slot - scans.begin()])
                    continue;
                grouped[slot - scans.begin()] = true;
                group.push_back(to);
            }
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    // Stable, so of two groups of the same size the one started from the earlier scan stays first.
    // For example, scans {2, 5, 7, 9} with 2-7 and 7-9 confirming give {2, 7, 9} and then {5}.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<int>& x, const std::vector<int>& y) { return x.size() > y.size(); });
    return groups;
}

std::string ScanList(const std::vector<int>& scans)
{
    std::string list;
    for (int scan : scans)
        list += (list.empty() ? "" : ", ") + std::to_string(scan);
    return list;
}

void LogVerdicts(const std::vector<OverlapVerdict>& verdicts)
{
    for (const OverlapVerdict& v : verdicts) {
        const char* says =
            v.verdict == Verdict::Confirms ? "agree" : v.verdict == Verdict::Refutes ? "disagree" : "say nothing";
        EngineLogf("  %d-%d %s on level %d: %d of %d pinned patches within %.2f px, pinning the pair to %.2f px; of %d "
                   "with detail %d match to %.3f, %d fall far short%s%s%s\n",
                   v.a, v.b, says, v.level, v.figures.agreeing, v.figures.found, static_cast<double>(v.figures.rms),
                   static_cast<double>(v.figures.looseness), v.atLayout.Textured(), v.atLayout.Matching(v.grain),
                   static_cast<double>(v.grain), v.atLayout.FallingShort(v.grain), v.whole.empty() ? "" : "; ",
                   v.whole.c_str(), v.loose ? "; far more loosely than the other overlaps of its scans" : "");
    }
}

// Of scans whose overlap plainly disagrees, the one fewer overlaps confirm goes, until
// no such overlap is left among the scans linked to the most others.
std::vector<int> WithoutRefuted(std::vector<int> standing, const std::vector<OverlapVerdict>& verdicts,
                                std::map<int, std::string>& why)
{
    // Counts confirming overlaps over all verdicts, including those with scans already dropped.
    auto confirmations = [&](int scan) {
        int count = 0;
        for (const OverlapVerdict& v : verdicts)
            count += v.verdict == Verdict::Confirms && (v.a == scan || v.b == scan) ? 1 : 0;
        return count;
    };
    // Drops one scan per pass and recomputes the main group before looking again, because dropping
    // a scan can split the group. A refuting overlap outside the main group never drops anything.
    for (bool dropped = true; dropped;) {
        dropped = false;
        const std::vector<int> main = Groups(standing, verdicts, {}).front();
        for (const OverlapVerdict& v : verdicts) {
            if (v.verdict != Verdict::Refutes || !Holds(main, v.a) || !Holds(main, v.b))
                continue;
            // The strict `<` means that on a tie scan b goes. For example, if a has one
            // confirmation and b has three, a goes.
            const int out = confirmations(v.a) < confirmations(v.b) ? v.a : v.b;
            why[out] = "its overlap with scan " + std::to_string(out == v.a ? v.b : v.a) + " disagrees";
            standing.erase(std::find(standing.begin(), standing.end(), out));
            dropped = true;
            break;
        }
    }
    return standing;
}

// The largest group of scans none of which could as well sit elsewhere against the
// others; the overlaps across each cut found are listed as unsure.
std::vector<int> WithoutAmbiguities(const std::vector<int>& standing, const std::vector<OverlapVerdict>& verdicts,
                                    ShiftWeighing& weighing, std::map<int, std::string>& why)
{
    // Overlaps that lie one scan over a possible repeat of the picture are taken out of the
    // linking first. Both of their scans get a reason, but that reason matters only if they end up
    // left out.
    std::vector<std::pair<int, int>> unsure;
    for (const OverlapVerdict& v : verdicts)
        if (v.verdict == Verdict::Confirms && Holds(standing, v.a) && Holds(standing, v.b) &&
            weighing.OverCopy(v.a, v.b)) {
            EngineLogf("  %d-%d lay one over the other where the picture repeats: it may be a copy\n", v.a, v.b);
            unsure.push_back({v.a, v.b});
            for (int scan : {v.a, v.b})
                why[scan] = "its overlap with scan " + std::to_string(scan == v.a ? v.b : v.a) +
                            " lays it over what may be a copy, where the picture repeats";
        }
    const std::vector<int> main = Groups(standing, verdicts, unsure).front();
    // The shifts of the whole group serve its parts too: a period two parts share may
    // show only in a scan of a third.
    const std::vector<std::pair<float, float>> shifts = weighing.SuspectShifts(main);
    // Both the shifts and the doubts are taken once from the first main group and reused in every
    // pass below.
    const std::vector<SuspectShift> doubts = weighing.DoubtShifts(main);
    const ShiftNeighbours near = [&](int x, float row, float col) { return weighing.Neighbours(x, row, col); };
    const ShiftWeigher weigh = [&](int x, int y, float row, float col) { return weighing.Weigh(x, y, row, col); };
    std::vector<int> group = main;
    // A part cut loose may itself hold parts that could sit elsewhere against each other.
    while (group.size() >= 2) {
        weighing.Prepare(group, shifts);
        const std::vector<Ambiguity> found = SmallestForDoubts(FindAmbiguities(group, shifts, near, weigh), doubts);
        if (found.empty())
            break;
        for (const Ambiguity& a : found) {
            // snprintf cuts the reason short if a long scan list would overflow the 160 bytes.
            char line[160];
            std::snprintf(line, sizeof line, "with scans %s it agrees as well moved %.0f,%.0f against the others",
                          ScanList(a.moved).c_str(), static_cast<double>(a.row), static_cast<double>(a.col));
            EngineLogf("  Scans %s agree as well moved %.0f,%.0f against the others\n", ScanList(a.moved).c_str(),
                       static_cast<double>(a.row), static_cast<double>(a.col));
            for (int scan : a.moved)
                why[scan] = line;
            // The overlaps across the cut become unsure, which separates the moved scans from the
            // rest at the next regrouping.
            unsure.insert(unsure.end(), a.cut.begin(), a.cut.end());
        }
        group = Groups(standing, verdicts, unsure).front();
    }
    return group;
}

bool Paired(const LayoutEvidence& evidence, int k, int l)
{
    // True only when the ordered pair (k, l) is within range and has at least one match column.
    // Out-of-range indices count as unpaired.
    return k < static_cast<int>(evidence.matches.size()) && l < static_cast<int>(evidence.matches[k].size()) &&
           evidence.matches[k][l].nCols() > 0;
}

// A pair a test of the pair alone refused, taken on the judgement only (either way).
bool TakenOnJudgement(const LayoutEvidence& evidence, int k, int l)
{
    // A direction counts as provisional when it has no matches of its own, or when its doubt entry
    // is flagged provisional. If the doubts table is too small, a direction that has matches
    // counts as not provisional.
    const auto provisional = [&](int a, int b) {
        return !Paired(evidence, a, b) || (a < static_cast<int>(evidence.doubts.size()) &&
                                           b < static_cast<int>(evidence.doubts[a].size()) &&
                                           evidence.doubts[a][b].provisional);
    };
    return (Paired(evidence, k, l) || Paired(evidence, l, k)) && provisional(k, l) && provisional(l, k);
}

bool ConfirmedOverlap(const std::vector<OverlapVerdict>& verdicts, int k, int l)
{
    const OverlapVerdict* v = VerdictOf(verdicts, k, l);
    return v != nullptr && v->verdict == Verdict::Confirms;
}

// Without the pairs taken on the judgement whose own overlap does not confirm them: a
// scan that only such a pair lays with the others lies where any other overlap of it
// agrees by chance (the near-alike lines of a listing laid on lines elsewhere). Likewise
// a scan the pairs lay with the rest only through scans left out: overlaps that no pair
// backs may agree by chance where lines repeat exactly.
std::vector<int> LaidByStandingPairs(const std::vector<int>& scans, const LayoutEvidence& evidence,
                                     const std::vector<OverlapVerdict>& verdicts, std::map<int, std::string>& why,
                                     const char* reason)
{
    // A pair links two scans when either direction has matches. It counts when it was not left to
    // the judgement, or when its own overlap confirms it.
    const std::vector<int> placed = PlacedByStandingPairs(
        scans, [&](int k, int l) { return Paired(evidence, k, l) || Paired(evidence, l, k); },
        [&](int k, int l) { return !TakenOnJudgement(evidence, k, l) || ConfirmedOverlap(verdicts, k, l); });
    for (int scan : scans)
        if (!Holds(placed, scan))
            why[scan] = reason;
    return placed;
}

// What the judgement made of each pair a test of the pair alone refused, taken on it.
void LogProvisionalPairs(const LayoutEvidence& evidence, const std::vector<OverlapVerdict>& verdicts,
                         const std::vector<int>& kept)
{
    // Every unordered pair is visited once (k < l), and only within the size of the doubts table.
    const int n = static_cast<int>(evidence.doubts.size());
    for (int k = 0; k < n; ++k)
        for (int l = k + 1; l < n; ++l) {
            if (!TakenOnJudgement(evidence, k, l))
                continue;
            const OverlapVerdict* v = VerdictOf(verdicts, k, l);
            const char* what = v == nullptr                         ? "the layout does not lay its scans over each other"
                               : v->verdict == Verdict::Refutes     ? "its overlap disagrees"
                               : v->verdict == Verdict::Silent      ? "its overlap says nothing"
                               : !(Holds(kept, k) && Holds(kept, l)) ? "its overlap agrees, but a scan of it is left out"
                                                                     : "its overlap agrees";
            // A pair stands only when its overlap confirms and both of its scans are kept.
            EngineLogf("  Pair %d-%d, left to the judgement, %s: %s\n", k, l,
                       ConfirmedOverlap(verdicts, k, l) && Holds(kept, k) && Holds(kept, l) ? "stands"
                                                                                            : "does not stand",
                       what);
        }
}

}  // namespace

LayoutEvidence LayoutEvidenceOf(const CMultiImageMatch& matcher)
{
    // The evidence holds references to the matcher's members, so the matcher must outlive it.
    return LayoutEvidence{matcher.m_grays,          matcher.m_repeats, matcher.m_candidateCoords,
                          matcher.m_interestPoints, matcher.m_matches, matcher.m_doubts};
}

LayoutJudgement JudgeLayout(CameraSet& layout, const LayoutEvidence& evidence)
{
    LayoutJudgement judgement;
    const int n = static_cast<int>(layout.m_cameras.size());
    // The frames and placements are sized to every camera of the run, so they can be indexed by
    // scan number. Only `scans` lists the scans judged.
    LayoutScene scene{evidence.grays, {}, {}, std::vector<ScanFrame>(n), 1};
    for (int i = 0; i < n; ++i)
        if (layout.m_included[i] && i < static_cast<int>(evidence.grays.size()) && !evidence.grays[i].empty())
            scene.scans.push_back(i);
    judgement.kept = static_cast<int>(scene.scans.size());
    // With fewer than two scans nothing is compared, and `judged` stays false.
    if (scene.scans.size() < 2)
        return judgement;
    // The lowest-numbered scan judged is the reference, and its placement never moves.
    const int reference = scene.scans.front();
    if (!PlacementsOfCameras(layout.m_cameras, layout.m_included, reference, scene.placements)) {
        EngineLogf("[ Layout not judged: its cameras do not lay the scans flat ]\n");
        return judgement;
    }
    judgement.judged = true;
    logTime();
    EngineLogf("[ Judging the layout on its pixels ]\n");
    for (int i : scene.scans) {
        const GrayScan& base = evidence.grays[i].front();
        // The centre is that of the middle pixel, in full-size pixels. For example, 1000 rows at
        // toFull 2 give Full(499.5).
        scene.frames[i].rowCentre = base.Full(0.5f * static_cast<float>(base.rows - 1));
        scene.frames[i].colCentre = base.Full(0.5f * static_cast<float>(base.cols - 1));
        // The longer side in full-size pixels: 1000 x 1500 at toFull 2 gives 3000.
        scene.frames[i].size = base.toFull * static_cast<float>(std::max(base.rows, base.cols));
        scene.levels = std::max(scene.levels, static_cast<int>(evidence.grays[i].size()));
    }
    // Kept so that each scan's movement under the fit can be measured below.
    const std::vector<ScanPlacement> before = scene.placements;
    const std::vector<Overlap> overlaps = FindOverlaps(scene);
    const std::vector<OverlapPatches> finest =
        FitOnPatches(scene, overlaps, MatchPairs(evidence.points, evidence.matches, scene.scans, scene.placements));

    logTime();
    EngineLogf(" Overlaps judged on the fitted layout\n");
    const std::vector<OverlapVerdict> verdicts = JudgeOverlaps(overlaps, scene, finest);
    LogVerdicts(verdicts);
    logTime();
    EngineLogf(" Places elsewhere weighed\n");
    std::map<int, std::string> why;
    // Scans laid only by a pair that does not stand are dropped before the refuting overlaps are
    // weighed. WithoutRefuted's groups therefore ignore those scans.
    const std::vector<int> standing =
        WithoutRefuted(LaidByStandingPairs(scene.scans, evidence, verdicts, why,
                                           "only a pair left to the judgement that does not stand lays it with the others"),
                       verdicts, why);
    ShiftWeighing weighing(scene, verdicts, evidence.repeats, evidence.candidates, evidence.doubts);
    std::vector<int> kept = LaidByStandingPairs(WithoutAmbiguities(standing, verdicts, weighing, why), evidence,
                                                verdicts, why, "it joins the others only through scans left out");
    // A single scan cannot stand alone, so every included scan is then left out.
    if (kept.size() < 2)
        kept.clear();

    // What the scans left out pulled on, gone: the rest fitted again on their own.
    if (!kept.empty() && kept.size() < scene.scans.size()) {
        // Only overlaps between kept scans take part, so scans left out no longer pull on the fit.
        // The returned patches are not used again.
        std::vector<Overlap> among;
        for (const Overlap& o : overlaps)
            if (Holds(kept, o.a) && Holds(kept, o.b))
                among.push_back(o);
        scene.scans = kept;
        FitOnPatches(scene, among, MatchPairs(evidence.points, evidence.matches, scene.scans, scene.placements));
    }

    LogProvisionalPairs(evidence, verdicts, kept);
    logTime();
    EngineLogf(" Scans' verdicts\n");
    // Copied before the loop, because the reference comes first in index order. If it is left out,
    // its camera is reset before the kept scans are placed against it.
    const CCamera referenceCamera = layout.m_cameras[reference];
    for (int i = 0; i < n; ++i) {
        if (!layout.m_included[i])
            continue;
        if (!Holds(kept, i)) {
            // Scans left out without a reason from an earlier step get one here, depending on
            // whether any overlap of theirs confirms.
            if (why.count(i) == 0) {
                bool confirmed = false;
                for (const OverlapVerdict& v : verdicts)
                    confirmed = confirmed || (v.verdict == Verdict::Confirms && (v.a == i || v.b == i));
                why[i] = confirmed ? "it joins the others only through scans left out" : "no overlap of it agrees";
            }
            EngineLogf("  Scan %d left out: %s\n", i, why[i].c_str());
            // A left-out scan's camera is reset to a default CCamera, and the scan is no longer
            // included.
            layout.m_cameras[i] = CCamera();
            layout.m_included[i] = 0;
            continue;
        }
        std::vector<int> with;
        for (const OverlapVerdict& v : verdicts)
            if (v.verdict == Verdict::Confirms && (v.a == i || v.b == i) && Holds(kept, v.a == i ? v.b : v.a))
                with.push_back(v.a == i ? v.b : v.a);
        // The largest movement, on the plane, of the scan's four corner pixel centres between the
        // layout's placement and the fitted one.
        float moved = 0.0f;
        const GrayScan& base = evidence.grays[i].front();
        for (float r : {0.0f, base.Full(static_cast<float>(base.rows - 1))})
            for (float c : {0.0f, base.Full(static_cast<float>(base.cols - 1))}) {
                float r0, c0, r1, c1;
                before[i].Map(r, c, r0, c0);
                scene.placements[i].Map(r, c, r1, c1);
                moved = std::max(moved, std::hypot(r1 - r0, c1 - c0));
            }
        EngineLogf("  Scan %d stays: its overlaps with scans %s agree; the joint fit moved it up to %.2f px\n", i,
                   ScanList(with).c_str(), static_cast<double>(moved));
        // The reference's camera is never rewritten. Every other kept scan's camera is set from
        // its fitted placement relative to the reference camera.
        if (i != reference)
            SetCameraPlacement(layout.m_cameras[i], scene.placements[i], referenceCamera);
    }
    // Zero when fewer than two scans were kept, since `kept` was then cleared.
    judgement.kept = static_cast<int>(kept.size());
    return judgement;
}
