#include "ShiftVerdict.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ShiftSurface.h"

namespace {

// Samples of the overlap on the coarse level, searched at every shift.
constexpr int kCoarseBudget = 600;
// Grid points across the overlap's narrow side on the coarse level, at least.
constexpr int kLeastAcross = 10;
// Samples of the overlap on the fine level, weighed at each shift tried there.
constexpr int kFineBudget = 1200;
// The finest level weighed: fine enough for a line of text, coarse enough for sensor
// noise and JPEG blocks to average out.
constexpr float kFineSpacing = 4.0f;
// Below this RMS of smoothed second differences an overlap is blank paper or flat
// colour on that level, and its correlations are noise.
constexpr float kLeastDetail = 0.6f;
// A shift must keep this share of the model's overlap to be weighed against it.
constexpr float kKeptShare = 0.15f;
// Coarse alignments other than the model's own weighed on the fine level, first on a
// few samples, the best of them then on all: a texture finer than the coarse level
// ranks them there only roughly.
constexpr int kRivals = 12;
constexpr int kRivalsWeighedWhole = 3;
constexpr int kRoughBudget = 200;
// Steps looked round the model on each level finer than the coarse one.
constexpr int kLookRound = 3;
constexpr float kClearlyBetter = 0.02f;
// Agreement this close to the model's elsewhere: the overlap repeats, or runs on
// unchanged along a soft edge...
constexpr float kRepeatMargin = 0.1f;
// ...unless it misfits several times as much as the model does: where the scans agree
// nearly perfectly, a look-alike that falls well short of it is no repeat.
constexpr float kMisfitTimes = 3.0f;

float BestNearModel(const ShiftScan& scan)
{
    float best = -1.0f;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (std::abs(dr) <= scan.rowReach && std::abs(dc) <= scan.colReach)
                best = std::max(best, scan.correlation[scan.Index(dr, dc)]);
    return best;
}

struct Peak {
    float value;
    int row, col;
};

// Where on the fine level to look for another alignment, in its steps, and how far round.
struct Lead {
    int row, col, around;
};

// The scan's local maxima at least `away` steps from the model, on shifts that keep
// enough of the model's overlap, best first.
std::vector<Peak> PeaksAway(const ShiftScan& scan, int away)
{
    const float enough = kKeptShare * static_cast<float>(scan.samples[scan.Index(0, 0)]);
    auto counted = [&](int dr, int dc) {
        return std::abs(dr) <= scan.rowReach && std::abs(dc) <= scan.colReach &&
               static_cast<float>(scan.samples[scan.Index(dr, dc)]) >= enough;
    };
    std::vector<Peak> peaks;
    for (int dr = -scan.rowReach; dr <= scan.rowReach; ++dr)
        for (int dc = -scan.colReach; dc <= scan.colReach; ++dc) {
            if (std::max(std::abs(dr), std::abs(dc)) < away || !counted(dr, dc))
                continue;
            const float c = scan.correlation[scan.Index(dr, dc)];
            bool highest = true;
            for (int u = -1; u <= 1 && highest; ++u)
                for (int v = -1; v <= 1 && highest; ++v)
                    highest = (u == 0 && v == 0) || !counted(dr + u, dc + v) ||
                              scan.correlation[scan.Index(dr + u, dc + v)] <= c;
            if (highest)
                peaks.push_back({c, dr, dc});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
    return peaks;
}

}  // namespace

ShiftVerdict JudgeShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to)
{
    ShiftVerdict verdict;
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3)
        return verdict;
    const float budgetSpacing = ShiftSurface::SpacingFor(model, from, to, kCoarseBudget);
    if (budgetSpacing == 0.0f)
        return verdict;
    // A narrow overlap is searched on a finer level, sampled more sparsely along it:
    // seen across a few pixels only, an alignment a narrow overlap's width away is lost,
    // and a very narrow one is not seen at all.
    auto across = [](const Overlap& box) { return std::min(box.bottom - box.top, box.right - box.left) + 1; };
    auto made = std::make_unique<ShiftSurface>(model, from, to, budgetSpacing);
    while ((made->Empty() || across(made->Box()) < kLeastAcross) && made->Step() > 1.5f * kFineSpacing) {
        const float finer = 0.5f * made->Step();
        made = made->Empty() ? std::make_unique<ShiftSurface>(model, from, to, finer)
                             : std::make_unique<ShiftSurface>(*made, from, to, finer);
    }
    if (made->Empty())
        return verdict;
    verdict.overlap = true;
    ShiftSurface& coarse = *made;
    int rowReach, colReach;
    ReachOf(coarse.Box(), rowReach, colReach);
    coarse.Prepare(rowReach, colReach);
    const ShiftScan coarseScan = coarse.Scan(rowReach, colReach, StrideFor(coarse.Box(), kCoarseBudget));
    verdict.coarseStep = coarseScan.step;
    verdict.coarseDetail = coarseScan.detail;
    verdict.coarseAtModel = BestNearModel(coarseScan);

    // The finest level from kFineSpacing on with detail to judge by; the coarse one
    // when none finer has.
    std::unique_ptr<ShiftSurface> finer;
    for (float spacing = std::max(kFineSpacing, from.front().toFull); spacing < 0.75f * coarse.Step();
         spacing *= 2.0f) {
        auto candidate = std::make_unique<ShiftSurface>(coarse, from, to, spacing);
        if (candidate->Empty())
            break;
        if (candidate->DetailAtModel(StrideFor(candidate->Box(), kFineBudget)) >= kLeastDetail) {
            finer = std::move(candidate);
            break;
        }
    }
    ShiftSurface& fine = finer ? *finer : coarse;
    verdict.fineStep = fine.Step();

    // Where else to look on the fine level: the coarse level's other peaks, and those
    // of each level between, looked round the model as far as one and a half steps of
    // the level above; each as far round as half its own level's step.
    std::vector<Lead> leads;
    auto lead = [&](const ShiftScan& scan, const Peak& peak) {
        const float ratio = scan.step / fine.Step();
        leads.push_back({static_cast<int>(std::lround(static_cast<float>(peak.row) * ratio)),
                         static_cast<int>(std::lround(static_cast<float>(peak.col) * ratio)),
                         static_cast<int>(std::ceil(0.5f * ratio)) + 1});
    };
    const std::vector<Peak> away = PeaksAway(coarseScan, 2);
    for (std::size_t p = 0; p < away.size() && p < static_cast<std::size_t>(kRivals); ++p)
        lead(coarseScan, away[p]);
    for (float spacing = 0.5f * coarse.Step(); spacing > 1.5f * fine.Step(); spacing *= 0.5f) {
        ShiftSurface between(coarse, from, to, spacing);
        if (between.Empty())
            continue;
        between.Prepare(kLookRound, kLookRound);
        const ShiftScan scan = between.Scan(kLookRound, kLookRound, StrideFor(between.Box(), kRoughBudget));
        for (const Peak& peak : PeaksAway(scan, 2))
            lead(scan, peak);
    }
    int farRows = kLookRound, farCols = kLookRound;
    for (const Lead& l : leads)
        farRows = std::max(farRows, std::abs(l.row) + l.around), farCols = std::max(farCols, std::abs(l.col) + l.around);
    fine.Prepare(farRows, farCols);

    // Round the model on the fine level itself.
    const Stride stride = StrideFor(fine.Box(), kFineBudget);
    const ShiftScan local = fine.Scan(kLookRound, kLookRound, stride);
    verdict.fineDetail = local.detail;
    verdict.judged = local.detail >= kLeastDetail;
    verdict.atModel = BestNearModel(local);
    const float enough = kKeptShare * static_cast<float>(local.samples[local.Index(0, 0)]);
    for (const Peak& peak : PeaksAway(local, 2))
        if (peak.value > verdict.rival) {
            verdict.rival = peak.value;
            verdict.rivalRow = static_cast<float>(peak.row) * fine.Step();
            verdict.rivalCol = static_cast<float>(peak.col) * fine.Step();
        }

    // Each lead sought on the fine level: on a few samples at every step round it (a
    // fine texture's peak is a step or two wide), then the best of them on all samples.
    const Stride rough = StrideFor(fine.Box(), kRoughBudget);
    const float roughEnough = kKeptShare * static_cast<float>(fine.Scan(0, 0, rough).samples[0]);
    // The best shift a scan round (row, col) found, the model's own two steps round it apart.
    auto bestOf = [](const ShiftScan& scan, int row, int col, float least) {
        Peak best{-1.0f, row, col};
        for (int u = -scan.rowReach; u <= scan.rowReach; ++u)
            for (int v = -scan.colReach; v <= scan.colReach; ++v) {
                const int at = scan.Index(u, v), r = row + u, c = col + v;
                if (std::max(std::abs(r), std::abs(c)) >= 2 && static_cast<float>(scan.samples[at]) >= least &&
                    scan.correlation[at] > best.value)
                    best = {scan.correlation[at], r, c};
            }
        return best;
    };
    std::vector<Peak> roughly;
    for (const Lead& l : leads) {
        roughly.push_back(bestOf(fine.Scan(l.around, l.around, rough, l.row, l.col), l.row, l.col, roughEnough));
    }
    std::sort(roughly.begin(), roughly.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
    Peak rival{-1.0f, 0, 0};
    for (std::size_t p = 0; p < roughly.size() && p < static_cast<std::size_t>(kRivalsWeighedWhole); ++p) {
        const Peak best = bestOf(fine.Scan(2, 2, stride, roughly[p].row, roughly[p].col), roughly[p].row,
                                 roughly[p].col, enough);
        if (best.value > rival.value)
            rival = best;
    }
    // A period of the picture seldom falls on a whole fine step, and a fine texture
    // agrees much less half a step off: the rival is weighed between the steps too.
    if (rival.value > verdict.rival) {
        verdict.rival = rival.value;
        verdict.rivalRow = static_cast<float>(rival.row) * fine.Step();
        verdict.rivalCol = static_cast<float>(rival.col) * fine.Step();
        for (float u : {-0.5f, 0.0f, 0.5f})
            for (float v : {-0.5f, 0.0f, 0.5f}) {
                int n = 0;
                const float value =
                    fine.CorrelationAt(static_cast<float>(rival.row) + u, static_cast<float>(rival.col) + v, stride, n);
                if (static_cast<float>(n) >= enough && value > verdict.rival) {
                    verdict.rival = value;
                    verdict.rivalRow = (static_cast<float>(rival.row) + u) * fine.Step();
                    verdict.rivalCol = (static_cast<float>(rival.col) + v) * fine.Step();
                }
            }
    }
    verdict.elsewhere = verdict.rival > verdict.atModel + kClearlyBetter;
    verdict.repeats = verdict.rival > verdict.atModel - kRepeatMargin &&
                      1.0f - verdict.rival < kMisfitTimes * (1.0f - verdict.atModel);
    return verdict;
}
