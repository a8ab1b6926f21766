#include "RANSAC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "ArrayFun.h"
#include "Consistency.h"
#include "EngineAssert.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "Geometry.h"
#include "Linalg.h"
#include "LogTime.h"
#include "Matrixf.h"
#include "MatchRefine.h"
#include "OverlapAgreement.h"
#include "PixelFit.h"
#include "RANSACNarrow.h"
#include "SampleTests.h"
#include "PairLoops.h"
#include "PairWays.h"
#include "ScanParts.h"
#include "PeriodSuspects.h"
#include "ShiftVerdict.h"
#include "Similarity.h"

namespace {

// Any fixed value will do: what matters is that every run draws the same samples.
constexpr std::mt19937::result_type kRandomSeed = 5489u;

constexpr int kSamplesPerCancelCheck = 256;

// A pair narrowed to fewer matches than this is fitted on its pixels too: its few
// matches, gathered where flat colour meets an edge, may leave its model pixels off.
constexpr int kFewTightMatches = 40;
// Agreeing matches this many times what a wrong model explains by chance are many,
// whatever share of the overlap's matches they are (where the picture repeats, wrong
// models explain far more than chance, and the pixels decide).
constexpr float kManyTimesChance = 4.0f;
// Full-size pixels a scan's corner may move between its matches' model and the fit on
// its pixels before the two are taken to disagree.
constexpr float kMostMatchModelMove = 3.0f;
// Full-size pixels (one standard error) a fit on the pixels may leave the corners of
// its overlap loose by: a sharp overlap fixes them to hundredths.
constexpr float kMostLooseness = 0.2f;
// Full-size pixels a loop of pairs may carry its first scan's points, where the loop's
// pairs were fitted, from where they started: pairs fitted on their pixels close
// loops to a pixel.
constexpr float kMostLoopGap = 3.0f;
// Samples of an overlap two pairs make that can tell it disagrees.
constexpr int kFewestLoopSamples = 200;

// How many of the listed matches the pixels moved onto their spot: the others sit
// where a coarse level saw a blob, and a model of them alone may lie pixels off.
int CountAligned(const CMatrix<float>& aligned, const CMatrix<float>& p2, const CZMRArray<int>& which)
{
    int count = 0;
    for (int i = 0; i < which.m_nData; ++i) {
        const int j = which[i];
        count += aligned(0, j) != p2(0, j) || aligned(1, j) != p2(1, j) ? 1 : 0;
    }
    return count;
}

// The farthest a corner of the scan moves from one similarity to the other.
float LargestMove(const CMatrix<float>& a, const CMatrix<float>& b, const GrayScan& scan)
{
    const float rows = scan.Full(static_cast<float>(scan.rows - 1)), cols = scan.Full(static_cast<float>(scan.cols - 1));
    float largest = 0.0f;
    for (float r : {0.0f, rows})
        for (float c : {0.0f, cols}) {
            const float dr = (a(0, 0) - b(0, 0)) * r + (a(0, 1) - b(0, 1)) * c + a(0, 2) - b(0, 2);
            const float dc = (a(1, 0) - b(1, 0)) * r + (a(1, 1) - b(1, 1)) * c + a(1, 2) - b(1, 2);
            largest = std::max(largest, std::hypot(dr, dc));
        }
    return largest;
}

float LargerSide(const CZMRArray<int>& size)
{
    return static_cast<float>(size[0] > size[1] ? size[0] : size[1]);
}

// Work space of one pair, sized once so that no sample allocates.
struct PairWorkspace {
    PairWorkspace(const CMatrix<float>& p1, const CMatrix<float>& p2, int sampleSize)
        : p1h(Hom(p1)), p2h(Hom(p2)), flags(p1.nCols()), errors(2, p1.nCols()),
          work1(3, p1.nCols()), work2(3, p1.nCols()), from(2, sampleSize), to(2, sampleSize),
          fit(3, 3), fitInverse(3, 3)
    {
    }
    CMatrix<float> p1h, p2h;
    CZMRArray<int> flags;
    CMatrix<float> errors, work1, work2;
    CMatrix<float> from, to;  // the sample's positions in image k and in image l
    CMatrix<float> fit, fitInverse;
};

void TakeSample(PairWorkspace& w, const CMatrix<float>& p1, const CMatrix<float>& p2, int column,
                int index)
{
    w.from(0, column) = p1(0, index);
    w.from(1, column) = p1(1, index);
    w.to(0, column) = p2(0, index);
    w.to(1, column) = p2(1, index);
}

}  // namespace

CRANSAC::CRANSAC() : m_random(kRandomSeed)
{
    CParameter& p = m_parameters;
    p.Set("geom", "sim");
    p.Set("nMatchesPerImage", 5);
    p.Set("minNMatches", 20);
    p.Set("maxIterations", 1500);
    p.Set("epsilon", 0.03f);
    p.Set("MinNInliers", 73);
    p.Set("PctNInliers", 0.6f);
    p.Set("alpha0", 0.4f);
    p.Set("beta0", 0.4f);
    p.Set("alpha1", 0.55f);
    p.Set("beta1", 0.55f);
    p.Set("alpha2", 0.75f);
    p.Set("beta2", 0.9f);
    p.Set("alpha3", 0.75f);
    p.Set("beta3", 0.94f);
    p.Set("alpha4", 0.75f);
    p.Set("beta4", 0.94f);
    p.Set("maxScaleS", 32.0f);
    p.Set("maxScaleH", 32.0f);
    p.Set("minAngleH", 10.0f);
    p.Set("minDistSample", 0.01f);
    p.Set("minAngleSample", 5.0f);
    p.Set("epsilonLocal", 0.01f);
    p.Set("alphaLocal", 10.0f);
    p.Set("betaLocal", 0.0f);
    p.Set("nMatchesLocal", 50);
    p.Set("maxDistLocal", 0.15f);
    p.Set("maxIterationsLocal", 10);
    p.Set("sparseShare", 0.6f);
    p.Set("sparseChance", 8.0f);
    p.Set("minPixelAgreement", 0.25f);
    p.Set("minPixelDetail", 3.0f);
    p.Set("minFittedAgreement", 0.5f);
}

void CRANSAC::Create(InlierLists& inliers, const MatchCoords& coords, const CMatrix<int>& counts,
                     int nImages, const std::vector<CZMRArray<int>>& sizes,
                     const CParameter& parameters, CPanoramaStatus& status)
{
    logTime();
    EngineLogStream() << "[ Performing RANSAC ]\n";
    m_status = &status;
    struct StatusInUse {
        const CPanoramaStatus*& slot;
        ~StatusInUse() { slot = nullptr; }
    } inUse{m_status};
    m_parameters.Set(parameters);
    EngineLogStream() << "RANSAC geom = " << m_parameters.Gets("geom") << "\n";
    const int nCand = std::min(static_cast<int>(m_parameters.GetInRange("nMatchesPerImage", 1, 1000)), nImages - 1);
    const int minNMatches = static_cast<int>(m_parameters.GetInRange("minNMatches", 0, 1e6));

    inliers.assign(nImages, std::vector<CZMRArray<int>>(nImages));
    if (nImages > 0 && status.IsCanceled()) {
        EngineLogStream() << "  Image 0\n";
        return;
    }
    // Each image's candidates on a thread of their own, with a generator of their own,
    // so that the samples drawn do not depend on the other images; the reports come in
    // image order: the progress as an image starts, its lines once it is done.
    COrderedReports starts(nImages), reports(nImages);
    std::vector<std::vector<PairOnJudgement>> onJudgement(static_cast<std::size_t>(nImages));
    ParallelFor(nImages, [&](int k) {
        if (status.IsCanceled())
            return;
        starts.Done(k, [&, k] { status.Update(eStageRansac, k + 1, nImages); });
        std::mt19937 random(kRandomSeed + static_cast<std::mt19937::result_type>(k));
        std::string lines;
        // Stable: equal counts keep increasing image order.
        const CZMRArray<int> candidates = SortIndex(counts.row(k), false);
        int bestPct = 0, bestInl = 0;
        for (int rank = 0; rank < nCand; ++rank) {
            const int l = candidates[rank];
            if (l == k || counts(k, l) < minNMatches)
                continue;
            VerifyPair(inliers[k][l], k, l, rank, coords, sizes, bestPct, bestInl, random, lines, onJudgement[k]);
        }
        reports.Done(k, [&, k, lines] {
            logTime();
            EngineLogStream() << "  Image " << k << "\n" << lines;
        });
    });
    OneModelAPair(inliers, coords);
    if (!status.IsCanceled() && m_parameters.Gets("geom") == "sim")
        RefuseOpenLoops(inliers, coords);
    if (!status.IsCanceled())
        AdmitPairsOnJudgement(inliers, onJudgement, coords, sizes);
}

void CRANSAC::OneModelAPair(InlierLists& inliers, const MatchCoords& coords) const
{
    const int n = static_cast<int>(inliers.size());
    const auto accepted = [&](int k, int l) { return inliers[k][l].m_nData > 0; };
    for (int k = 0; k < n; ++k)
        for (int l = k + 1; l < n; ++l) {
            if (accepted(k, l) != accepted(l, k)) {
                const bool kl = accepted(k, l);
                EngineLogf("  %d-%d stands on %d>%d alone\n", k, l, kl ? k : l, kl ? l : k);
                continue;
            }
            CMatrix<float> there, back;
            if (!accepted(k, l) || m_grays == nullptr || m_parameters.Gets("geom") != "sim" ||
                !FitPairModel(there, coords[k][l][0], (*m_aligned)[k][l], inliers[k][l], false) ||
                !FitPairModel(back, coords[l][k][0], (*m_aligned)[l][k], inliers[l][k], false))
                continue;
            // Where the pair's matches lie in k.
            float r = 0.0f, c = 0.0f;
            const CZMRArray<int>& which = inliers[k][l];
            for (int i = 0; i < which.m_nData; ++i)
                r += coords[k][l][0](0, which[i]) / static_cast<float>(which.m_nData),
                    c += coords[k][l][0](1, which[i]) / static_cast<float>(which.m_nData);
            float apart = 0.0f;
            const PairWays ways =
                WaysToKeep(there, back, r, c, m_doubts != nullptr ? (*m_doubts)[k][l].strength : 0.0f,
                           m_doubts != nullptr ? (*m_doubts)[l][k].strength : 0.0f, kMostLoopGap, apart);
            if (ways == PairWays::Both)
                continue;
            const int a = ways == PairWays::There ? k : l, b = ways == PairWays::There ? l : k;
            inliers[b][a].Clear();
            EngineLogf("  %d-%d stands on %d>%d: %d>%d lays it %.1f px away, agreeing less\n", k, l, a, b, b, a,
                       static_cast<double>(apart));
        }
}

void CRANSAC::RefuseOpenLoops(InlierLists& inliers, const MatchCoords& coords) const
{
    const int n = static_cast<int>(inliers.size());
    std::vector<PairModel> pairs;
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            // One model a pair: k onto l where both ways were accepted.
            if (k == l || inliers[k][l].m_nData == 0 || (l < k && inliers[l][k].m_nData > 0))
                continue;
            const CMatrix<float>& to = m_grays != nullptr ? (*m_aligned)[k][l] : coords[k][l][1];
            const CMatrix<float>& from = coords[k][l][0];
            const CZMRArray<int>& which = inliers[k][l];
            PairModel pair;
            pair.k = k, pair.l = l;
            if (!FitPairModel(pair.model, from, to, which, false))
                continue;
            for (int i = 0; i < which.m_nData; ++i)
                for (int axis = 0; axis < 2; ++axis) {
                    pair.anchorK[axis] += from(axis, which[i]) / static_cast<float>(which.m_nData);
                    pair.anchorL[axis] += to(axis, which[i]) / static_cast<float>(which.m_nData);
                }
            pairs.push_back(std::move(pair));
        }
    OverlapDisagrees disagrees;
    if (m_grays != nullptr) {
        const float leastDetail = static_cast<float>(m_parameters.GetInRange("minPixelDetail", 0, 1e6));
        const float least = Fraction("minPixelAgreement");
        disagrees = [this, leastDetail, least](int k, int m, const CMatrix<float>& model) {
            const OverlapAgreement agreement = MeasureOverlap(model, (*m_grays)[k], (*m_grays)[m]);
            return agreement.samples >= kFewestLoopSamples && agreement.detail >= leastDetail &&
                   agreement.correlation < least;
        };
    }
    PairAgreement agreement;
    if (m_grays != nullptr) {
        const float leastDetail = static_cast<float>(m_parameters.GetInRange("minPixelDetail", 0, 1e6));
        agreement = [this, leastDetail](int k, int l, const CMatrix<float>& model) {
            const OverlapAgreement own = MeasureOverlap(model, (*m_grays)[k], (*m_grays)[l]);
            return own.samples >= kFewestLoopSamples && own.detail >= leastDetail ? own.correlation
                                                                              : std::nanf("");
        };
    }
    for (const LoopRefusal& r : ::RefuseOpenLoops(pairs, n, kMostLoopGap, disagrees, agreement)) {
        inliers[r.k][r.l].Clear();
        inliers[r.l][r.k].Clear();
        std::string loop;
        for (int scan : r.loop)
            loop += (loop.empty() ? "" : ", ") + std::to_string(scan);
        char line[200];
        if (r.gap > 0.0f)
            std::snprintf(line, sizeof line, "  %d-%d refused: the loop of scans %s is open by %.1f px\n", r.k, r.l,
                          loop.c_str(), static_cast<double>(r.gap));
        else
            std::snprintf(line, sizeof line, "  %d-%d refused: scans %s laid on each other through it disagree\n",
                          r.k, r.l, loop.c_str());
        EngineLogStream() << line;
    }
}

bool CRANSAC::VerifyPair(CZMRArray<int>& accepted, int k, int l, int rank, const MatchCoords& coords,
                         const std::vector<CZMRArray<int>>& sizes, int& bestPct, int& bestInl,
                         std::mt19937& random, std::string& report, std::vector<PairOnJudgement>& onJudgement)
{
    const CMatrix<float>& p1 = coords[k][l][0];
    const CMatrix<float>& p2 = coords[k][l][1];
    const int m = p1.nCols();
    const std::string geom = m_parameters.Gets("geom");
    CZMRArray<int> inliers;
    CMatrix<float> model;
    bool found = false;
    int nInl = 0, nOverlap = 0, threshold = 0;
    if (geom == "sim") {
        found = RANSACSimilarity(inliers, model, p1, p2, sizes[k], sizes[l], random);
        // Without a model nothing can be mapped: no overlap, and no percentage either.
        nOverlap = found ? ComputeNOverlapS(p1, p2, m, model, sizes[k], sizes[l]) : 0;
        nInl = inliers.m_nData;
        const int pct = nOverlap > 0 ? nInl * 100 / nOverlap : 0;
        bestInl = std::max(bestInl, nInl);
        bestPct = std::max(bestPct, pct);
        threshold = std::min(SimilarityThreshold(rank, nInl, nOverlap, pct, bestPct, bestInl),
                             SparseThreshold(nOverlap, sizes[k], sizes[l]));
    } else if (geom == "hom") {
        const float alpha = static_cast<float>(m_parameters.GetInRange("alpha", -1e6, 1e6));
        const float beta = static_cast<float>(m_parameters.GetInRange("beta", 0, 1));
        found = RANSACHomography(inliers, model, p1, p2, sizes[k], sizes[l], random);
        nOverlap = found ? ComputeNOverlapH(p1, p2, m, model, sizes[k], sizes[l]) : 0;
        threshold = static_cast<int>(alpha + beta * static_cast<float>(nOverlap));
        nInl = inliers.m_nData;
    } else {
        report += " Motion model -- " + geom + " not supported\n";
    }
    const std::string pair = std::to_string(k) + ">" + std::to_string(l);
    bool accept = found && nInl > threshold;
    // Refused by its count alone while many matches agree: its pixels decide, once the
    // pairs accepted outright are known, and then the layout's judgement.
    const bool onLayout = geom == "sim" && m_grays != nullptr;
    if (!accept && found && onLayout && ManyAgree(nInl, nOverlap, sizes[k], sizes[l])) {
        report += RANSACReportLine(k, l, nInl, nOverlap, threshold, false);
        report += "   " + pair + " refused by its count alone, many of its matches agreeing: its pixels decide later\n";
        onJudgement.push_back({k, l, nInl, false, std::move(inliers), std::move(model), {}, {}});
        return false;
    }
    CMatrix<float> aligned;
    PairDoubt doubt;
    PairFindings findings;
    std::string pixelsLines;
    if (accept && m_grays != nullptr)
        accept = CheckOnPixels(k, l, coords, sizes[l], model, inliers, random, pixelsLines, aligned, doubt, findings,
                               true);
    else if (accept)
        NarrowInliers(inliers, p1, p2, geom == "hom", random);
    report += RANSACReportLine(k, l, nInl, nOverlap, threshold, accept);
    report += pixelsLines;
    if (accept) {
        Keep(accepted, k, l, std::move(inliers), std::move(aligned), std::move(doubt), report);
    } else if (doubt.provisional && onLayout) {
        report += "   " + pair + " refused on what the pair alone shows: the layout may weigh it later\n";
        onJudgement.push_back({k, l, nInl, true, std::move(inliers), std::move(model), std::move(aligned),
                               std::move(doubt)});
    }
    return accept;
}

bool CRANSAC::CheckOnPixels(int k, int l, const MatchCoords& coords, const CZMRArray<int>& sizeL,
                            const CMatrix<float>& model, CZMRArray<int>& inliers, std::mt19937& random,
                            std::string& report, CMatrix<float>& aligned, PairDoubt& doubt,
                            PairFindings& findings, bool countAccepted) const
{
    const CMatrix<float>& p1 = coords[k][l][0];
    const CMatrix<float>& p2 = coords[k][l][1];
    const bool homography = m_parameters.Gets("geom") == "hom";
    // Aligned on the pixels first, so that matches a coarse level placed a pixel or a
    // few off become precise rather than being narrowed away.
    aligned = p2;
    AlignMatches(aligned, p1, inliers, model, (*m_grays)[k], (*m_grays)[l]);
    const CZMRArray<int> wide = inliers;
    NarrowInliers(inliers, p1, aligned, homography, random);
    findings = PairFindings();
    findings.countAccepted = countAccepted;
    std::string pixelsLine;
    // Few matches, or many that the pixels could not place precisely (smooth colour,
    // where features are blobs): the pixels of the whole overlap decide.
    if (!homography && (inliers.m_nData < kFewTightMatches || CountAligned(aligned, p2, inliers) < kFewTightMatches))
        findings.evidence = FitOnPixels(k, l, p1, aligned, wide, model, sizeL, inliers, findings, pixelsLine);
    if (findings.evidence == PairEvidence::Matches)
        findings.distinct = CountDistinct(k, l, inliers);
    const bool agree = PixelsAgree(k, l, p1, aligned, inliers, homography, findings, pixelsLine, doubt);
    report += pixelsLine;
    return agree;
}

bool CRANSAC::CountedPairAgrees(PairOnJudgement& c, const MatchCoords& coords,
                                const std::vector<CZMRArray<int>>& sizes, std::string& report) const
{
    const int n = static_cast<int>(sizes.size());
    std::mt19937 random(kRandomSeed + static_cast<std::mt19937::result_type>(c.k * n + c.l));
    PairFindings findings;
    const CZMRArray<int> wide = c.inliers;
    // What its count refused, only pixels with detail to judge by may take.
    if (CheckOnPixels(c.k, c.l, coords, sizes[c.l], c.model, c.inliers, random, report, c.aligned, c.doubt, findings,
                      false))
        return c.doubt.strength >= 0.0f;
    DoubtShift place;
    if (!BetterPlace(findings, place))
        return false;
    // Where bars or rows repeat, more matches may agree with a look-alike of the place
    // than with the place itself; the pixels show where it is.
    const CMatrix<float> moved = MovedModel(c.model, place.row, place.col, place.inScanK);
    const int m = coords[c.k][c.l][0].nCols();
    CZMRArray<int> flags(m);
    CMatrix<float> errors(2, m);
    const float epsilon = static_cast<float>(m_parameters.GetInRange("epsilon", 1e-6, 1));
    ConsistentS(coords[c.k][c.l][0], coords[c.k][c.l][1], moved, sizes[c.k], sizes[c.l], epsilon, flags, errors);
    CZMRArray<int> fitting;
    Findi(fitting, flags);
    char line[200];
    std::snprintf(line, sizeof line, "   %d>%d agrees better moved %.0f,%.0f: weighed again on the %d matches that fit there\n",
                  c.k, c.l, static_cast<double>(place.row), static_cast<double>(place.col), fitting.m_nData);
    report += line;
    if (fitting.m_nData < kFewTightMatches)
        return false;
    c.model = moved;
    c.inliers = std::move(fitting);
    return CheckOnPixels(c.k, c.l, coords, sizes[c.l], c.model, c.inliers, random, report, c.aligned, c.doubt,
                         findings, false) &&
           c.doubt.strength >= 0.0f;
}

void CRANSAC::Keep(CZMRArray<int>& accepted, int k, int l, CZMRArray<int>&& inliers, CMatrix<float>&& aligned,
                   PairDoubt&& doubt, std::string& report) const
{
    // The count the pair goes on with, so that the log's match total adds up.
    report += "   " + std::to_string(k) + ">" + std::to_string(l) + " keeps " + std::to_string(inliers.m_nData) +
              " matches of one tight model\n";
    accepted = std::move(inliers);
    if (m_grays != nullptr)
        (*m_aligned)[k][l] = std::move(aligned);
    if (m_doubts != nullptr)
        (*m_doubts)[k][l] = std::move(doubt);
}

void CRANSAC::AdmitPairsOnJudgement(InlierLists& inliers, std::vector<std::vector<PairOnJudgement>>& onJudgement,
                                    const MatchCoords& coords, const std::vector<CZMRArray<int>>& sizes) const
{
    const int n = static_cast<int>(inliers.size());
    // One way of each pair, the one of more matches (of two alike, k before l).
    std::vector<PairOnJudgement*> candidates;
    for (std::vector<PairOnJudgement>& image : onJudgement)
        for (PairOnJudgement& c : image) {
            bool better = true;
            for (const PairOnJudgement& o : onJudgement[c.l])
                if (o.l == c.k)
                    better = c.matches > o.matches || (c.matches == o.matches && c.k < c.l);
            if (better)
                candidates.push_back(&c);
        }
    if (candidates.empty())
        return;
    std::stable_sort(candidates.begin(), candidates.end(), [](const PairOnJudgement* a, const PairOnJudgement* b) {
        return a->matches != b->matches ? a->matches > b->matches : std::make_pair(a->k, a->l) < std::make_pair(b->k, b->l);
    });
    logTime();
    EngineLogStream() << "[ Pairs left to the layout's judgement, where they join what surer pairs leave apart ]\n";
    ScanParts parts(n);
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l)
            if (inliers[k][l].m_nData > 0)
                parts.Join(k, l);
    // Those refused by their count alone are weighed on their pixels a few at a time on
    // every thread, ahead of their turn; each is taken or not at its turn alone, so the
    // outcome and the log do not depend on how many were weighed at once.
    std::vector<std::string> reports(candidates.size());
    std::vector<char> agreed(candidates.size(), 0), checked(candidates.size(), 0);
    const auto weighAhead = [&](std::size_t from) {
        std::vector<std::size_t> batch;
        for (std::size_t i = from; i < candidates.size() && static_cast<int>(batch.size()) < 2 * EngineThreads(); ++i)
            if (!candidates[i]->weighed && !checked[i] && !parts.Joined(candidates[i]->k, candidates[i]->l))
                batch.push_back(i);
        ParallelFor(static_cast<int>(batch.size()), [&](int b) {
            const std::size_t i = batch[b];
            agreed[i] = CountedPairAgrees(*candidates[i], coords, sizes, reports[i]);
            checked[i] = 1;
        });
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        PairOnJudgement* c = candidates[i];
        const std::string pair = std::to_string(c->k) + ">" + std::to_string(c->l);
        std::string report;
        if (parts.Joined(c->k, c->l)) {
            report = "   " + pair + " not weighed: surer pairs join its scans\n";
        } else {
            if (!c->weighed && !checked[i])
                weighAhead(i);
            report = reports[i];
            if (c->weighed || agreed[i]) {
                c->doubt.provisional = true;
                report += "   " + pair + " left to the layout's judgement\n";
                Keep(inliers[c->k][c->l], c->k, c->l, std::move(c->inliers), std::move(c->aligned), std::move(c->doubt),
                     report);
                parts.Join(c->k, c->l);
            }
        }
        EngineLogStream() << report;
    }
}

PairEvidence CRANSAC::FitOnPixels(int k, int l, const CMatrix<float>& p1, CMatrix<float>& p2,
                                  const CZMRArray<int>& wide, const CMatrix<float>& sampled,
                                  const CZMRArray<int>& sizeL, CZMRArray<int>& inliers, PairFindings& findings,
                                  std::string& report) const
{
    // From the narrowed matches' model when they fix one of about the sampled scale,
    // else from the sampled model itself.
    CMatrix<float> fit = sampled;
    CMatrix<float> tight;
    const bool matchesFixModel = FitPairModel(tight, p1, p2, inliers, false);
    if (matchesFixModel) {
        const float scale = std::hypot(tight(0, 0), tight(0, 1));
        const float sampledScale = std::hypot(sampled(0, 0), sampled(0, 1));
        if (scale > 0.8f * sampledScale && scale < 1.25f * sampledScale)
            fit = tight;
    }
    const CMatrix<float> start = fit;
    PixelFitReport detail;
    const PixelFitResult result = FitSimilarityOnPixels(fit, (*m_grays)[k], (*m_grays)[l], &detail);
    if (result == PixelFitResult::TooSmall)
        return PairEvidence::TooSmallToFit;
    float looseness = detail.looseness;
    PairEvidence evidence = PairEvidence::FittedOnPixels;
    if (result == PixelFitResult::Unsettled || looseness > kMostLooseness) {
        // A picture blurred so far that its second differences are grain keeps its
        // shading, which may pin the overlap where they cannot.
        CMatrix<float> shaded = start;
        PixelFitReport shading;
        const bool settled = FitSimilarityOnPixels(shaded, (*m_grays)[k], (*m_grays)[l], &shading,
                                                   WindowSignal::Gray) == PixelFitResult::Settled;
        const bool pinned = settled && shading.looseness <= kMostLooseness;
        char line[160];
        if (result == PixelFitResult::Settled) {
            std::snprintf(line, sizeof line, "   %d>%d fitted on the pixels of its overlap, loose by %.2f px\n", k, l,
                          static_cast<double>(looseness));
            report += line;
        }
        if (settled) {
            std::snprintf(line, sizeof line, "   %d>%d fitted on the shading of its overlap, %s %.2f px, %.3f alike\n",
                          k, l, pinned ? "to" : "loose by", static_cast<double>(shading.looseness),
                          static_cast<double>(shading.agreement));
            report += line;
        }
        if (!pinned)
            return result == PixelFitResult::Unsettled ? PairEvidence::Unsettled : PairEvidence::Loose;
        fit = shaded;
        looseness = shading.looseness;
        findings.shadingAgreement = shading.agreement;
        evidence = PairEvidence::FittedOnShading;
    }
    // Many matches, if imprecise, still fix the model to a pixel or two: a fit that
    // lands further off slid along a soft edge or a step of a pattern.
    if (matchesFixModel && inliers.m_nData >= kFewTightMatches &&
        LargestMove(fit, tight, (*m_grays)[k].front()) > kMostMatchModelMove)
        return PairEvidence::SettledElsewhere;
    // Every wide inlier's point of k, once, with the spot the fitted model gives it in l.
    const float rows = static_cast<float>(sizeL[0]), cols = static_cast<float>(sizeL[1]);
    std::vector<int> kept;
    for (int i = 0; i < wide.m_nData; ++i) {
        const int j = wide[i];
        const float r = p1(0, j), c = p1(1, j);
        const float r2 = fit(0, 0) * r + fit(0, 1) * c + fit(0, 2);
        const float c2 = fit(1, 0) * r + fit(1, 1) * c + fit(1, 2);
        if (!(r2 >= 0.0f && c2 >= 0.0f && r2 <= rows - 1.0f && c2 <= cols - 1.0f))
            continue;
        bool seen = false;
        for (int e : kept)
            seen = seen || (p1(0, e) == r && p1(1, e) == c);
        if (seen)
            continue;
        p2(0, j) = r2, p2(1, j) = c2;
        kept.push_back(j);
    }
    if (kept.size() < 2)
        return PairEvidence::TooSmallToFit;
    findings.looseness = looseness;
    inliers.Create(static_cast<int>(kept.size()));
    std::copy(kept.begin(), kept.end(), inliers.m_pData);
    if (evidence == PairEvidence::FittedOnPixels) {
        char line[120];
        std::snprintf(line, sizeof line, "   %d>%d fitted on the pixels of its overlap, to %.2f px\n", k, l,
                      static_cast<double>(looseness));
        report += line;
    }
    return evidence;
}

int CRANSAC::CountDistinct(int k, int l, const CZMRArray<int>& which) const
{
    if (m_repeats == nullptr || m_matchIndices == nullptr)
        return 0;
    const CMatrix<int>& pair = (*m_matchIndices)[k][l];
    const std::vector<unsigned char>& inK = (*m_repeats)[k].repeated;
    const std::vector<unsigned char>& inL = (*m_repeats)[l].repeated;
    auto repeats = [](const std::vector<unsigned char>& flags, int point) {
        return point < 0 || point >= static_cast<int>(flags.size()) || flags[point] != 0;
    };
    int count = 0;
    for (int i = 0; i < which.m_nData; ++i) {
        const int j = which[i];
        if (j < pair.nCols() && !repeats(inK, pair(0, j)) && !repeats(inL, pair(1, j)))
            ++count;
    }
    return count;
}

bool CRANSAC::PixelsAgree(int k, int l, const CMatrix<float>& p1, const CMatrix<float>& p2,
                          const CZMRArray<int>& inliers, bool homography, PairFindings& findings,
                          std::string& report, PairDoubt& doubt) const
{
    const PairEvidence evidence = findings.evidence;
    // A fit on the pixels seeks out what agrees best, strangers' chance likeness too;
    // and matches the pixels could not fit must show as much.
    findings.leastFitted = Fraction("minFittedAgreement");
    findings.least = evidence == PairEvidence::Matches ? Fraction("minPixelAgreement") : findings.leastFitted;
    CMatrix<float> tight;
    if (findings.least <= 0.0f || !FitPairModel(tight, p1, p2, inliers, homography))
        return true;
    // Matches the pixels moved onto one spot fit a model that shrinks the scan to a point.
    const float maxScale = static_cast<float>(m_parameters.GetInRange(homography ? "maxScaleH" : "maxScaleS", 1, 1000));
    const float areaScale =
        (tight(0, 0) * tight(1, 1) - tight(0, 1) * tight(1, 0)) / (tight(2, 2) * tight(2, 2));
    if (!(areaScale > 1.0f / (maxScale * maxScale) && areaScale < maxScale * maxScale)) {
        char line[160];
        std::snprintf(line, sizeof line, "   %d>%d pixels disagree: the model scales the scan's area by %.3g\n", k, l,
                      static_cast<double>(areaScale));
        report += line;
        return false;
    }
    const GrayPyramid& from = (*m_grays)[k];
    const GrayPyramid& to = (*m_grays)[l];
    const OverlapAgreement agreement = MeasureOverlap(tight, from, to);
    // An overlap of blank paper or flat colour has nothing to tell by.
    const float detail = static_cast<float>(m_parameters.GetInRange("minPixelDetail", 0, 1e6));
    findings.judged = agreement.detail >= detail;
    findings.correlation = agreement.correlation;
    // Matches that agree only loosely may join look-alikes along lines and shading a
    // step of the picture's pattern apart: the pixels must settle where they say.
    if (findings.judged && evidence == PairEvidence::Matches && !homography &&
        agreement.correlation >= findings.least && agreement.correlation < findings.leastFitted) {
        CMatrix<float> fit = tight;
        findings.settledAway = FitSimilarityOnPixels(fit, from, to) != PixelFitResult::Settled ||
                               LargestMove(fit, tight, from.front()) > kMostMatchModelMove;
    }
    // The model moved by a period either scan repeats at, however far.
    if (findings.judged && m_repeats != nullptr)
        findings.period =
            WeighPeriods(tight, from, to, (*m_repeats)[k], (*m_repeats)[l], p1, p2, agreement.samples);
    PairRuling ruling = RulePair(findings);
    // The model moved across the overlap: where the picture repeats, or runs on along
    // a soft edge, the scans agree as well a step of it away, and the model is a guess.
    if (ruling.agree) {
        findings.shifts = JudgeShifts(tight, from, to);
        findings.weighedShifts = true;
        ruling = RulePair(findings);
    }
    const ShiftVerdict& shifts = findings.shifts;
    char line[400];
    std::snprintf(line, sizeof line,
                  "   %d>%d pixels %s: %.2f alike, detail %.1f; steps %.0f/%.0f detail %.1f/%.1f: %.2f/%.2f at the model, "
                  "%.2f %.0f,%.0f away; %.2f a period %.0f,%.0f away; %d distinct%s\n",
                  k, l, ruling.agree ? "agree" : "disagree", static_cast<double>(agreement.correlation),
                  static_cast<double>(agreement.detail), static_cast<double>(shifts.coarseStep),
                  static_cast<double>(shifts.fineStep), static_cast<double>(shifts.coarseDetail),
                  static_cast<double>(shifts.fineDetail), static_cast<double>(shifts.coarseAtModel),
                  static_cast<double>(shifts.atModel), static_cast<double>(shifts.rival),
                  static_cast<double>(shifts.rivalRow), static_cast<double>(shifts.rivalCol),
                  static_cast<double>(findings.period.best), static_cast<double>(findings.period.row),
                  static_cast<double>(findings.period.col), findings.distinct, ruling.why);
    report += line;
    doubt.shifts = ruling.doubts;
    doubt.strength = findings.judged ? agreement.correlation : -1.0f;
    doubt.provisional = !ruling.agree && ruling.toLayout;
    return ruling.agree;
}

int CRANSAC::SimilarityThreshold(int rank, int nInl, int nOverlap, int pct, int bestPct,
                                 int bestInl) const
{
    const float overlap = static_cast<float>(nOverlap);
    if (nInl <= m_parameters.GetInRange("MinNInliers", 0, 1e6))
        return nOverlap;
    if (rank == 0)
        return static_cast<int>(Fraction("alpha0") * overlap);
    if (rank == 1)
        return static_cast<int>(Fraction("alpha1") * overlap);
    const std::string suffix = std::to_string(std::min(rank, 4));
    const float alpha = Fraction(("alpha" + suffix).c_str());
    const float beta = Fraction(("beta" + suffix).c_str());
    const float share = Fraction("PctNInliers");
    const bool clearlyGood = static_cast<float>(pct) > 100.0f * alpha;
    const bool asGoodAsBest = static_cast<float>(pct) >= 100.0f * beta || pct >= bestPct - 5 ||
                              static_cast<float>(nInl) > share * static_cast<float>(bestInl);
    return clearlyGood && asGoodAsBest ? static_cast<int>(alpha * overlap) : nOverlap;
}

float CRANSAC::ChanceInliers(int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const
{
    // A wrong model explains its two sample matches, and each other match only when it
    // happens to land in the tolerance disc: the disc's share of image l.
    const float radius = static_cast<float>(m_parameters.GetInRange("epsilon", 1e-6, 1)) * LargerSide(size1);
    const float area = static_cast<float>(size2[0]) * static_cast<float>(size2[1]);
    const float perMatch = area > 0.0f ? std::min(1.0f, 3.14159265f * radius * radius / area) : 1.0f;
    return 2.0f + static_cast<float>(std::max(nOverlap - 2, 0)) * perMatch;
}

bool CRANSAC::ManyAgree(int nInl, int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const
{
    return nInl >= kFewTightMatches &&
           static_cast<float>(nInl) > kManyTimesChance * ChanceInliers(nOverlap, size1, size2);
}

int CRANSAC::SparseThreshold(int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const
{
    const float chance = ChanceInliers(nOverlap, size1, size2);
    // A share above 1 turns the test off.
    const float share = static_cast<float>(m_parameters.GetInRange("sparseShare", 0, 1e6));
    const float times = static_cast<float>(m_parameters.GetInRange("sparseChance", 0, 1e6));
    const float needed = std::max(share * static_cast<float>(nOverlap), times * chance);
    // The allowance keeps a share that is a whole count (0.6 x 100) from rounding up.
    return static_cast<int>(std::ceil(needed - 1e-3f)) - 1;
}

template <class Fit>
bool CRANSAC::SampleBestModel(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                              const CMatrix<float>& p2, const CZMRArray<int>& size1,
                              const CZMRArray<int>& size2, int sampleSize, std::mt19937& random, Fit fit) const
{
    const CMatrix<float>& matches2 = p2;
    const int nMatches = p1.nCols();
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", matches2.nCols() == nMatches);
    inliers.Clear();
    model.Create(3, 3);
    if (nMatches < sampleSize)
        return false;

    const float epsilon = static_cast<float>(m_parameters.GetInRange("epsilon", 1e-6, 1));
    const int maxIterations = static_cast<int>(m_parameters.GetInRange("maxIterations", 1, 1e6));
    PairWorkspace w(p1, p2, sampleSize);
    CMatrix<float> modelInverse(3, 3);
    int best = 0;
    for (int it = 0; it < maxIterations; ++it) {
        // Many samples of many matches take seconds: a canceled run finds no model.
        if (it % kSamplesPerCancelCheck == 0 && m_status != nullptr && m_status->IsCanceled())
            return false;
        for (int c = 0; c < sampleSize; ++c)
            TakeSample(w, p1, p2, c, static_cast<int>(random() % static_cast<unsigned>(nMatches)));
        if (!fit(w))
            continue;
        const int count = CountConsistentH(w.p1h, w.p2h, w.fit, w.fitInverse, size1, size2, epsilon, best);
        if (count > best) {
            best = count;
            model = w.fit;
            modelInverse = w.fitInverse;
        }
    }
    if (best == 0)
        return false;
    ConsistentH(w.p1h, w.p2h, model, modelInverse, size1, size2, epsilon, w.flags, w.errors, w.work1,
                w.work2);
    Findi(inliers, w.flags);
    return true;
}

bool CRANSAC::RANSACSimilarity(CZMRArray<int>& inliers, CMatrix<float>& model,
                               const CMatrix<float>& p1, const CMatrix<float>& p2,
                               const CZMRArray<int>& size1, const CZMRArray<int>& size2)
{
    return RANSACSimilarity(inliers, model, p1, p2, size1, size2, m_random);
}

bool CRANSAC::RANSACHomography(CZMRArray<int>& inliers, CMatrix<float>& model,
                               const CMatrix<float>& p1, const CMatrix<float>& p2,
                               const CZMRArray<int>& size1, const CZMRArray<int>& size2)
{
    return RANSACHomography(inliers, model, p1, p2, size1, size2, m_random);
}

bool CRANSAC::RANSACSimilarity(CZMRArray<int>& inliers, CMatrix<float>& model,
                               const CMatrix<float>& p1, const CMatrix<float>& p2,
                               const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                               std::mt19937& random) const
{
    const float dMin = Fraction("minDistSample") * LargerSide(size1);
    const float maxScale = static_cast<float>(m_parameters.GetInRange("maxScaleS", 1, 1000));
    const float minDet = 1.0f / (maxScale * maxScale), maxDet = maxScale * maxScale;
    return SampleBestModel(inliers, model, p1, p2, size1, size2, 2, random, [&](PairWorkspace& w) {
        const float spread = std::min(FindMinDist(w.from), FindMinDist(w.to));
        if (spread < dMin || spread == 0.0f)
            return false;
        ComputeSimilarity(w.fit, w.from, w.to);
        const float det = w.fit(0, 0) * w.fit(1, 1) - w.fit(0, 1) * w.fit(1, 0);
        if (!(minDet < det && det < maxDet))
            return false;
        InvertSimilarity(w.fitInverse, w.fit);
        return true;
    });
}

bool CRANSAC::RANSACHomography(CZMRArray<int>& inliers, CMatrix<float>& model,
                               const CMatrix<float>& p1, const CMatrix<float>& p2,
                               const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                               std::mt19937& random) const
{
    const float d1 = LargerSide(size1);
    const float dMin = Fraction("minDistSample") * d1;
    const float minAngleSample = static_cast<float>(m_parameters.GetInRange("minAngleSample", 0, 180));
    const float maxScale = static_cast<float>(m_parameters.GetInRange("maxScaleH", 1, 1000));
    const float minAngle = static_cast<float>(m_parameters.GetInRange("minAngleH", 0, 180));

    CMatrix<float> corners(2, 4), mapped(2, 4);
    const float rows = static_cast<float>(size1[0]), cols = static_cast<float>(size1[1]);
    const float cornerRows[4] = {0.0f, rows, 0.0f, rows};
    const float cornerCols[4] = {0.0f, 0.0f, cols, cols};
    for (int c = 0; c < 4; ++c) {
        corners(0, c) = cornerRows[c];
        corners(1, c) = cornerCols[c];
    }
    return SampleBestModel(inliers, model, p1, p2, size1, size2, 4, random, [&](PairWorkspace& w) {
        const float spread = std::min(FindMinDist(w.from), FindMinDist(w.to));
        if (spread < dMin || spread == 0.0f)
            return false;
        if (std::min(FindMinAngle(w.from), FindMinAngle(w.to)) < minAngleSample)
            return false;
        ComputeHomography(w.fit, w.from, w.to);
        const float* g = w.fit.m_pData;
        for (int c = 0; c < 4; ++c) {
            const float x = corners(0, c), y = corners(1, c);
            const float z = g[6] * x + g[7] * y + g[8];
            mapped(0, c) = (g[0] * x + g[1] * y + g[2]) / z;
            mapped(1, c) = (g[3] * x + g[4] * y + g[5]) / z;
        }
        // Negated so that a not-a-number corner rejects the model too.
        if (!(FindMinDist(mapped) / d1 >= 1.0f / maxScale) || !(FindMaxDist(mapped) / d1 <= maxScale) ||
            !(FindMinAngle(mapped) >= minAngle) || !CheckOrdering(mapped))
            return false;
        Inverse3x3(w.fitInverse, w.fit);
        return true;
    });
}

float CRANSAC::Fraction(const char* name) const
{
    return static_cast<float>(m_parameters.GetInRange(name, 0, 1));
}

std::string RANSACReportLine(int k, int l, int nInl, int nOverlap, int threshold, bool accepted)
{
    const int pct = nInl > 100 && nOverlap > 0 ? nInl * 100 / nOverlap : 0;
    char line[160];
    std::snprintf(line, sizeof line, "%d>%d, %5d, %5d, %5d, %5d%% - %s\n", k, l, nInl, nOverlap,
                  threshold, pct, accepted ? "ACCEPT" : "REJECT");
    return line;
}
