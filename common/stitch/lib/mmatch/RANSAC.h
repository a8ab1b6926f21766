#pragma once
// Geometric verification of the raw matches: for each image, its best candidate images
// are fitted with a similarity (or a homography) by random sampling, and a pair is
// accepted when its inliers pass a test that grows stricter down the candidate ranking,
// or (similarity) when they are nearly all of the matches in its overlap.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Array.h"
#include "Matrix.h"
#include "PanoramaStatus.h"
#include "Parameter.h"

#include "MatchRefine.h"
#include "PairRuling.h"
#include "ScanRepeats.h"

// [k][l]: positions (2 x m, (row, column) in full-size pixels) of the pair's matches,
// entry 0 in image k and entry 1 in image l; column c is match c of the pair.
using MatchCoords = std::vector<std::vector<std::vector<CMatrix<float>>>>;

// [k][l]: the indices of the pair's matches that the accepted model explains, in
// increasing order; empty for pairs not examined or rejected.
using InlierLists = std::vector<std::vector<CZMRArray<int>>>;

class CRANSAC {
public:
    CRANSAC();

    // parameters: the ransac section of the run, copied over the defaults. counts is the
    // raw match count of every ordered pair; sizes are the full-size [rows, columns, bands].
    void Create(InlierLists& inliers, const MatchCoords& coords, const CMatrix<int>& counts,
                int nImages, const std::vector<CZMRArray<int>>& sizes, const CParameter& parameters,
                CPanoramaStatus& status);

    // The best model for one pair and the indices of the matches it explains. p1 and p2
    // are 2 x m; false (no inliers, a zero model) when no sample gave a model.
    bool RANSACSimilarity(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                          const CMatrix<float>& p2, const CZMRArray<int>& size1,
                          const CZMRArray<int>& size2);
    bool RANSACHomography(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                          const CMatrix<float>& p2, const CZMRArray<int>& size1,
                          const CZMRArray<int>& size2);

    // The inlier count a similarity pair must exceed at this rank. bestPct and bestInl
    // are the image's best percentage and inlier count so far, this candidate included.
    int SimilarityThreshold(int rank, int nInl, int nOverlap, int pct, int bestPct, int bestInl) const;
    // The inlier count a similarity pair must exceed to pass on the strength of its
    // matches alone, below the staged test's minimum and at any rank: at least
    // "sparseShare" of the matches in the overlap and "sparseChance" times what a wrong
    // model would explain by chance. Sparse true pairs (little texture, small scans)
    // explain nearly all of theirs; strangers explain a few, however alike they look.
    int SparseThreshold(int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const;
    // Whether a pair the count refuses shows so many agreeing matches (enough to narrow
    // to a tight model, and many times chance) that its pixels, and then the layout, decide:
    // where a picture repeats, a true pair's matches are a small share of the many that
    // land in its overlap, however many agree.
    bool ManyAgree(int nInl, int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const;

    // Scans' gray values for the pairs of the next Create: an accepted pair's inliers
    // are aligned on the pixels before they are narrowed, and aligned[k][l] gets the
    // pair's positions in image l (2 x m) as aligned.
    void AlignWith(const std::vector<GrayPyramid>& grays, std::vector<std::vector<CMatrix<float>>>& aligned)
    {
        m_grays = &grays;
        m_aligned = &aligned;
    }

    // Where each scan repeats itself, and every pair's matches as keypoint indices
    // (2 x m: of image k, of image l), for the pairs of the next Create.
    void KnowRepeats(const std::vector<ScanRepeats>& repeats, const std::vector<std::vector<CMatrix<int>>>& matches)
    {
        m_repeats = &repeats;
        m_matchIndices = &matches;
    }

    // Where the next Create records, per accepted pair ([k][l], sized by the caller),
    // the short look-alike shifts it leaves to the layout's judgement.
    void RecordDoubts(PairDoubts& doubts) { m_doubts = &doubts; }

    CParameter m_parameters;

private:
    // How many of the listed matches join keypoints that repeat nowhere in their scans.
    int CountDistinct(int k, int l, const CZMRArray<int>& which) const;
    // Fits a similarity pair (k onto l) on its scans' pixels, from its narrowed
    // matches' model or the sampled one; on success the inliers become the wide
    // inliers' points of k inside l, with their spots in l (in p2) from the fit.
    // Returns what the model now rests on; findings gets how loose the fit is and, of
    // a fit on the shading, how well it agrees.
    PairEvidence FitOnPixels(int k, int l, const CMatrix<float>& p1, CMatrix<float>& p2, const CZMRArray<int>& wide,
                             const CMatrix<float>& sampled, const CZMRArray<int>& sizeL, CZMRArray<int>& inliers,
                             PairFindings& findings, std::string& report) const;
    // An accepted pair laid on its scans' gray pixels by the least-squares model of its
    // narrowed matches: false when the overlap has detail to judge by and it does not
    // repeat from one scan to the other ("minPixelAgreement", "minPixelDetail"; a pair
    // fitted on its pixels, or of matches on an overlap too small to fit, must agree to
    // "minFittedAgreement"), when a fit on its pixels did not settle or settled away
    // from its matches or left turn and scale loose, when the scans agree as well with
    // the model moved by a period either scan repeats at, or when they agree as well or
    // better with it moved a few steps across the overlap (a repeating picture, a soft
    // edge) unless `distinct` matches (of keypoints their scans do not repeat) hold it.
    // Adds its finding to report.
    // doubt gets the look-alike shifts the pair is accepted on the judgement of, and how
    // well its overlap agrees.
    bool PixelsAgree(int k, int l, const CMatrix<float>& p1, const CMatrix<float>& p2, const CZMRArray<int>& inliers,
                     bool homography, PairFindings& findings, std::string& report, PairDoubt& doubt) const;

    // A pair accepted both ways whose two models lay its scans pixels apart keeps the
    // way whose overlap agrees better; a pair accepted one way stands on it (logged).
    void OneModelAPair(InlierLists& inliers, const MatchCoords& coords) const;

    // Weighs the accepted similarity pairs against each other (loops that must close,
    // overlaps two pairs make that must agree) and clears the inliers of those refused.
    void RefuseOpenLoops(InlierLists& inliers, const MatchCoords& coords) const;

    // How many of nOverlap matches a wrong model explains by chance.
    float ChanceInliers(int nOverlap, const CZMRArray<int>& size1, const CZMRArray<int>& size2) const;

    // A setting that is a share of something, from 0 to 1.
    float Fraction(const char* name) const;

    // A pair its matches place that a test of the pair alone refused, for the layout's
    // judgement where it joins scans the pairs accepted outright leave apart: refused by
    // its count while many of its matches agree (its pixels not yet weighed), or on its
    // pixels on what the layout may weigh.
    struct PairOnJudgement {
        int k = 0, l = 0;
        int matches = 0;  // that its model explains
        bool weighed = false;  // on its pixels already
        CZMRArray<int> inliers;
        CMatrix<float> model, aligned;
        PairDoubt doubt;
    };

    // One candidate pair: fits, counts, decides, adds its line to report; returns
    // whether it was accepted. A pair refused on what the layout may weigh goes to
    // onJudgement instead.
    bool VerifyPair(CZMRArray<int>& inliers, int k, int l, int rank, const MatchCoords& coords,
                    const std::vector<CZMRArray<int>>& sizes, int& bestPct, int& bestInl, std::mt19937& random,
                    std::string& report, std::vector<PairOnJudgement>& onJudgement);
    // A pair its matches place, aligned, narrowed and judged on its pixels (PixelsAgree);
    // findings gets what was found. countAccepted: whether its count accepted it.
    bool CheckOnPixels(int k, int l, const MatchCoords& coords, const CZMRArray<int>& sizeL,
                       const CMatrix<float>& model, CZMRArray<int>& inliers, std::mt19937& random,
                       std::string& report, CMatrix<float>& aligned, PairDoubt& doubt, PairFindings& findings,
                       bool countAccepted) const;
    // A pair refused by its count alone, judged on its pixels; where they agree clearly
    // better with its model moved by a period, judged again on the matches of the model
    // moved there. Whether they agree, with detail to judge by.
    bool CountedPairAgrees(PairOnJudgement& pair, const MatchCoords& coords, const std::vector<CZMRArray<int>>& sizes,
                           std::string& report) const;
    // An accepted pair's inliers, aligned positions and doubts, where the run keeps them.
    void Keep(CZMRArray<int>& accepted, int k, int l, CZMRArray<int>&& inliers, CMatrix<float>&& aligned,
              PairDoubt&& doubt, std::string& report) const;
    // Of the pairs left to the layout's judgement, most matches first, one way each:
    // those whose scans the accepted pairs (and those taken before) leave apart are
    // taken on the layout's judgement, a pair refused by its count alone only where its
    // pixels then agree.
    void AdmitPairsOnJudgement(InlierLists& inliers, std::vector<std::vector<PairOnJudgement>>& onJudgement,
                               const MatchCoords& coords, const std::vector<CZMRArray<int>>& sizes) const;
    bool RANSACSimilarity(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                          const CMatrix<float>& p2, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                          std::mt19937& random) const;
    bool RANSACHomography(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                          const CMatrix<float>& p2, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                          std::mt19937& random) const;

    // Draws sampleSize matches maxIterations times; fit turns a sample into a model and its
    // inverse (in the workspace it is given) or refuses it. The model explaining the most
    // matches wins, and its consistent matches are the inliers.
    template <class Fit>
    bool SampleBestModel(CZMRArray<int>& inliers, CMatrix<float>& model, const CMatrix<float>& p1,
                         const CMatrix<float>& p2, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                         int sampleSize, std::mt19937& random, Fit fit) const;

    // Of the single pairs fitted from outside a run; a run gives each image a generator
    // of its own. A fixed seed makes every stitch reproducible.
    std::mt19937 m_random;
    // Of the Create under way, whose cancel the sampling polls; none outside it.
    const CPanoramaStatus* m_status = nullptr;
    const std::vector<GrayPyramid>* m_grays = nullptr;
    std::vector<std::vector<CMatrix<float>>>* m_aligned = nullptr;
    PairDoubts* m_doubts = nullptr;
    const std::vector<ScanRepeats>* m_repeats = nullptr;
    const std::vector<std::vector<CMatrix<int>>>* m_matchIndices = nullptr;
};

// "k>l,  nInl,  nOverlap,  T,  pct% - ACCEPT" (or REJECT): the line reported per
// candidate. The percentage shown is nInl * 100 / nOverlap only above 100 inliers.
std::string RANSACReportLine(int k, int l, int nInl, int nOverlap, int threshold, bool accepted);
