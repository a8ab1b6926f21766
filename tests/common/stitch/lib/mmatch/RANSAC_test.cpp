#include "RANSAC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "EngineError.h"
#include "GrayPairSupport.h"
#include "PlaneTestSupport.h"
#include "StatusDlg.h"

namespace {

using namespace plane_test;

// Matches between two 1000 x 1500 scans: nTrue follow the model (with a little noise),
// then nOutliers join unrelated positions.
struct SyntheticPair {
    CMatrix<float> p1, p2;
    CZMRArray<int> size = Size(1000, 1500);
    int nTrue = 0;
};

SyntheticPair MakePair(const CMatrix<float>& model, int nTrue, int nOutliers, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(0.0f, 1000.0f), col(0.0f, 1500.0f), noise(-0.5f, 0.5f);
    SyntheticPair pair;
    pair.nTrue = nTrue;
    pair.p1.Create(2, nTrue + nOutliers);
    pair.p2.Create(2, nTrue + nOutliers);
    for (int i = 0; i < nTrue;) {
        const float r = row(random), c = col(random);
        float r2, c2;
        Map(model, r, c, r2, c2);
        if (!(r2 > 0 && r2 < 1000 && c2 > 0 && c2 < 1500))
            continue;
        pair.p1(0, i) = r, pair.p1(1, i) = c;
        pair.p2(0, i) = r2 + noise(random), pair.p2(1, i) = c2 + noise(random);
        ++i;
    }
    for (int i = nTrue; i < nTrue + nOutliers; ++i) {
        pair.p1(0, i) = row(random), pair.p1(1, i) = col(random);
        pair.p2(0, i) = row(random), pair.p2(1, i) = col(random);
    }
    return pair;
}

int CountBelow(const CZMRArray<int>& indices, int limit)
{
    int n = 0;
    for (int i = 0; i < indices.m_nData; ++i)
        n += indices[i] < limit ? 1 : 0;
    return n;
}

// Scale 0.95, 8 degrees, moved by (150, -200).
const CMatrix<float> kSimilarity =
    Matrix3({0.940755f, 0.132214f, 150.0f, -0.132214f, 0.940755f, -200.0f, 0, 0, 1});
const CMatrix<float> kPerspective =
    Matrix3({0.95f, 0.08f, 120.0f, -0.06f, 1.02f, -150.0f, 6e-5f, -4e-5f, 1.0f});

// A run over n images whose pair (k, l) gets the given matches.
struct VerificationRun {
    explicit VerificationRun(int n) : nImages(n), counts(n, n), sizes(n, Size(1000, 1500))
    {
        coords.assign(n, std::vector<std::vector<CMatrix<float>>>(n, std::vector<CMatrix<float>>(2)));
        status.Create(&dialog, nullptr);
    }
    void SetPair(int k, int l, const CMatrix<float>& p1, const CMatrix<float>& p2)
    {
        coords[k][l][0] = p1;
        coords[k][l][1] = p2;
        counts(k, l) = p1.nCols();
    }
    // Runs the verification and returns what it wrote to standard error.
    std::string Verify(const CParameter& parameters = CParameter())
    {
        CRANSAC ransac;
        testing::internal::CaptureStderr();
        try {
            ransac.Create(inliers, coords, counts, nImages, sizes, parameters, status);
        } catch (...) {
            testing::internal::GetCapturedStderr();
            throw;
        }
        return testing::internal::GetCapturedStderr();
    }
    int nImages;
    MatchCoords coords;
    CMatrix<int> counts;
    std::vector<CZMRArray<int>> sizes;
    InlierLists inliers;
    CStatusDlg dialog;
    CPanoramaStatus status;
};

TEST(RANSACTest, SimilarityKeepsTrueMatchesAndDropsOutliers)
{
    const SyntheticPair pair = MakePair(kSimilarity, 200, 100, 1);
    CRANSAC ransac;
    CZMRArray<int> inliers;
    CMatrix<float> model;
    ASSERT_TRUE(ransac.RANSACSimilarity(inliers, model, pair.p1, pair.p2, pair.size, pair.size));
    EXPECT_GE(CountBelow(inliers, 200), 196);
    EXPECT_LE(inliers.m_nData - CountBelow(inliers, 200), 2);
    for (int i = 1; i < inliers.m_nData; ++i)
        ASSERT_LT(inliers[i - 1], inliers[i]);
    // The model is a similarity close to the true one.
    EXPECT_EQ(model(1, 1), model(0, 0));
    EXPECT_EQ(model(1, 0), -model(0, 1));
    float r, c, tr, tc;
    Map(model, 500.0f, 700.0f, r, c);
    Map(kSimilarity, 500.0f, 700.0f, tr, tc);
    EXPECT_NEAR(r, tr, 3.0f);
    EXPECT_NEAR(c, tc, 3.0f);
}

TEST(RANSACTest, SimilarityPairAcceptedAtRankZeroAndReproducible)
{
    const SyntheticPair pair = MakePair(kSimilarity, 200, 100, 2);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    const std::string log = run.Verify();
    EXPECT_NE(log.find("[ Performing RANSAC ]\n"), std::string::npos);
    EXPECT_NE(log.find("RANSAC geom = sim\n"), std::string::npos);
    EXPECT_NE(log.find("  Image 1\n"), std::string::npos);
    EXPECT_NE(log.find("0>1, "), std::string::npos);
    EXPECT_NE(log.find("% - ACCEPT\n"), std::string::npos);
    EXPECT_EQ(log.find("1>0"), std::string::npos);  // no raw matches that way
    const CZMRArray<int> first = run.inliers[0][1];
    EXPECT_GE(CountBelow(first, 200), 196);
    EXPECT_EQ(run.inliers[1][0].m_nData, 0);

    // A second run draws the same samples.
    run.Verify();
    ASSERT_EQ(run.inliers[0][1].m_nData, first.m_nData);
    for (int i = 0; i < first.m_nData; ++i)
        EXPECT_EQ(run.inliers[0][1][i], first[i]);
}

TEST(RANSACTest, HomographyRecoversPerspectiveWarp)
{
    const SyntheticPair pair = MakePair(kPerspective, 200, 100, 3);
    CRANSAC ransac;
    ransac.m_parameters.Set("geom", "hom");
    CZMRArray<int> inliers;
    CMatrix<float> model;
    ASSERT_TRUE(ransac.RANSACHomography(inliers, model, pair.p1, pair.p2, pair.size, pair.size));
    EXPECT_GE(CountBelow(inliers, 200), 196);
    EXPECT_LE(inliers.m_nData - CountBelow(inliers, 200), 2);
    // Over the overlap the model maps as the true warp does, to within what a fit
    // through four noisy samples allows.
    float worst = 0.0f, sum = 0.0f;
    for (int i = 0; i < pair.nTrue; ++i) {
        float r, c, tr, tc;
        Map(model, pair.p1(0, i), pair.p1(1, i), r, c);
        Map(kPerspective, pair.p1(0, i), pair.p1(1, i), tr, tc);
        worst = std::max(worst, std::hypot(r - tr, c - tc));
        sum += std::hypot(r - tr, c - tc);
    }
    EXPECT_LT(sum / pair.nTrue, 2.0f);
    EXPECT_LT(worst, 8.0f);
    EXPECT_GT(std::fabs(model(2, 0) / model(2, 2)), 1e-5f);  // perspective, not affine

    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    CParameter parameters;
    parameters.Set("geom", "hom");
    parameters.Set("alpha", 8.0f);
    parameters.Set("beta", 0.3f);
    const std::string log = run.Verify(parameters);
    EXPECT_NE(log.find("RANSAC geom = hom\n"), std::string::npos);
    EXPECT_NE(log.find("% - ACCEPT\n"), std::string::npos);
    EXPECT_GE(CountBelow(run.inliers[0][1], 200), 196);
}

// A neighbouring feature a few pixels off passes the wide tolerance that decides
// whether a pair overlaps; it must count towards that decision but never reach the
// tracks, where least squares would be pulled by it. Along a striped field such near
// misses may outnumber the true matches, all off to one side.
struct NearMissCase {
    const char* geom;
    int nNear;
    float farthest;  // pixels
    bool oneSided;   // all along the rows, as along a stripe
};

class NearMisses : public ::testing::TestWithParam<NearMissCase> {};

TEST_P(NearMisses, CountForTheDecisionButAreLeftOutOfTheInliers)
{
    const NearMissCase& c = GetParam();
    const CMatrix<float>& truth = std::string(c.geom) == "sim" ? kSimilarity : kPerspective;
    const int nTrue = 200;
    SyntheticPair pair = MakePair(truth, nTrue + c.nNear, 60, 5);
    std::mt19937 random(6);
    std::uniform_real_distribution<float> offset(3.0f, c.farthest), direction(0.0f, 6.2831853f);
    for (int i = nTrue; i < nTrue + c.nNear; ++i) {
        const float d = offset(random), a = c.oneSided ? 0.0f : direction(random);
        pair.p2(0, i) += d * std::cos(a);
        pair.p2(1, i) += d * std::sin(a);
    }
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    CParameter parameters;
    parameters.Set("geom", c.geom);
    parameters.Set("alpha", 8.0f);
    parameters.Set("beta", 0.3f);
    const std::string log = run.Verify(parameters);
    ASSERT_NE(log.find("% - ACCEPT\n"), std::string::npos) << log;
    int nInl = 0;
    ASSERT_EQ(std::sscanf(log.substr(log.find("0>1,")).c_str(), "0>1, %d", &nInl), 1) << log;
    EXPECT_GE(nInl, nTrue + c.nNear - 4);
    const CZMRArray<int>& kept = run.inliers[0][1];
    // The log says what the pair goes on with.
    EXPECT_NE(log.find("0>1 keeps " + std::to_string(kept.m_nData) + " matches"), std::string::npos) << log;
    EXPECT_GE(CountBelow(kept, nTrue), nTrue - 4);
    EXPECT_EQ(kept.m_nData - CountBelow(kept, nTrue), 0);
    for (int i = 1; i < kept.m_nData; ++i)
        ASSERT_LT(kept[i - 1], kept[i]);
}

INSTANTIATE_TEST_SUITE_P(Models, NearMisses,
                         ::testing::Values(NearMissCase{"sim", 40, 10.0f, false}, NearMissCase{"hom", 40, 10.0f, false},
                                           NearMissCase{"sim", 300, 12.0f, false},
                                           NearMissCase{"hom", 300, 12.0f, false},
                                           NearMissCase{"sim", 400, 20.0f, true}, NearMissCase{"hom", 400, 20.0f, true}),
                         [](const ::testing::TestParamInfo<NearMissCase>& info) {
                             return std::string(info.param.geom) + "_" + std::to_string(info.param.nNear) +
                                    (info.param.oneSided ? "_oneSided" : "");
                         });

TEST(RANSACTest, HomographyNeedsAlphaAndBeta)
{
    const SyntheticPair pair = MakePair(kPerspective, 50, 0, 4);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    CParameter parameters;
    parameters.Set("geom", "hom");
    CRANSAC ransac;
    testing::internal::CaptureStderr();
    EXPECT_THROW(ransac.Create(run.inliers, run.coords, run.counts, 2, run.sizes, parameters, run.status),
                 CEngineError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("parameter alpha not found"), std::string::npos);
}

// nInl, nOverlap, rank and the image's bests before this candidate -> threshold.
struct ThresholdCase {
    const char* name;
    int rank, nInl, nOverlap, bestPct, bestInl;
    int expected;
};

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, StagedByRank)
{
    const ThresholdCase& c = GetParam();
    CRANSAC ransac;
    const int pct = c.nInl * 100 / c.nOverlap;
    const int bestPct = std::max(c.bestPct, pct), bestInl = std::max(c.bestInl, c.nInl);
    EXPECT_EQ(ransac.SimilarityThreshold(c.rank, c.nInl, c.nOverlap, pct, bestPct, bestInl), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Acceptance, ThresholdTest,
    ::testing::Values(
        ThresholdCase{"Inliers73NeverPass", 0, 73, 100, 0, 0, 100},
        ThresholdCase{"Inliers74Rank0", 0, 74, 100, 0, 0, 40},
        ThresholdCase{"Rank1", 1, 74, 100, 0, 0, 55},
        ThresholdCase{"Rank2BelowAlpha", 2, 150, 200, 0, 0, 200},
        ThresholdCase{"Rank2AboveBeta", 2, 184, 200, 100, 1000, 150},
        ThresholdCase{"Rank2NearBestPercentage", 2, 160, 200, 85, 1000, 150},
        ThresholdCase{"Rank2FarFromBestPercentage", 2, 160, 200, 86, 1000, 200},
        ThresholdCase{"Rank2ShareOfBestInliers", 2, 160, 200, 100, 266, 150},
        ThresholdCase{"Rank2SmallShareOfBestInliers", 2, 160, 200, 100, 267, 200},
        ThresholdCase{"Rank3AboveBeta", 3, 190, 200, 100, 1000, 150},
        ThresholdCase{"Rank3BelowBeta", 3, 184, 200, 100, 1000, 200},
        ThresholdCase{"Rank7UsesRank4Factors", 7, 184, 200, 100, 1000, 200},
        ThresholdCase{"Rank7AboveBeta", 7, 190, 200, 100, 1000, 150}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST(RANSACTest, ReportLineFieldsAndPercentage)
{
    EXPECT_EQ(RANSACReportLine(0, 2, 150, 200, 150, false), "0>2,   150,   200,   150,    75% - REJECT\n");
    EXPECT_EQ(RANSACReportLine(3, 1, 90, 120, 48, true), "3>1,    90,   120,    48,     0% - ACCEPT\n");
    EXPECT_EQ(RANSACReportLine(12, 10, 101, 0, 0, false), "12>10,   101,     0,     0,     0% - REJECT\n");
}

TEST(RANSACTest, OnlyCandidatesWithEnoughMatchesAreExamined)
{
    // 20 raw matches, only 8 of them true: neither enough for the staged test nor
    // nearly all of the pair's matches.
    const SyntheticPair pair = MakePair(kSimilarity, 8, 12, 5);
    CMatrix<float> p1, p2;
    VerificationRun run(3);
    run.SetPair(0, 1, pair.p1, pair.p2);
    // Image 2: 19 of the same matches.
    CMatrix<float> a(2, 19), b(2, 19);
    for (int i = 0; i < 19; ++i)
        for (int r = 0; r < 2; ++r)
            a(r, i) = pair.p1(r, i), b(r, i) = pair.p2(r, i);
    run.SetPair(0, 2, a, b);
    const std::string log = run.Verify();
    EXPECT_NE(log.find("0>1, "), std::string::npos);
    EXPECT_EQ(log.find("0>2"), std::string::npos);
    EXPECT_NE(log.find(" - REJECT\n"), std::string::npos);
    EXPECT_EQ(run.inliers[0][1].m_nData, 0);
}

// Pairs with few matches, below the staged test's minimum: accepted when nearly all
// of the matches in their overlap agree, many times more than chance would give.
struct SparseCase {
    const char* name;
    int nTrue;
    int nMismatched;  // of the true matches, paired with another's place in the overlap
    int nStrays;      // joining unrelated places anywhere
    bool accepted;
};

void PrintTo(const SparseCase& c, std::ostream* os) { *os << c.name; }

class SparsePairTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparsePairTest, AcceptedOnlyWhenNearlyAllMatchesAgree)
{
    const SparseCase& c = GetParam();
    SyntheticPair pair = MakePair(kSimilarity, c.nTrue, c.nStrays, 31);
    // Each mismatched match takes the image-l place of the next one: still inside
    // the overlap, but hundreds of pixels from where its own feature lies.
    const int first = c.nTrue - c.nMismatched;
    const CMatrix<float> places = pair.p2;
    for (int i = first; i < c.nTrue; ++i)
        for (int r = 0; r < 2; ++r)
            pair.p2(r, i) = places(r, first + (i - first + 1) % c.nMismatched);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    const std::string log = run.Verify();
    EXPECT_EQ(run.inliers[0][1].m_nData > 0, c.accepted) << log;
    EXPECT_NE(log.find(c.accepted ? " - ACCEPT\n" : " - REJECT\n"), std::string::npos) << log;
    if (c.accepted) {
        EXPECT_GE(CountBelow(run.inliers[0][1], first), first - 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SparsePairTest,
    ::testing::Values(SparseCase{"FortyAllAgree", 40, 0, 0, true}, SparseCase{"FortyAndAFewStrays", 40, 0, 8, true},
                      SparseCase{"TwentyAllAgree", 20, 0, 0, true},
                      SparseCase{"FortyOfFiftyAgree", 50, 10, 0, true},
                      // No more than a wrong model's two samples and a few chance hits
                      // would give.
                      SparseCase{"FourteenOfTwenty", 14, 0, 6, false},
                      // A minority of the matches in the overlap.
                      SparseCase{"TwentyOfFiftyAgree", 50, 30, 0, false},
                      SparseCase{"OnlyStrays", 0, 0, 70, false}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return std::string(info.param.name); });

TEST(RANSACTest, SparseThresholdIsTheShareOfTheOverlapOrManyTimesChance)
{
    CRANSAC ransac;
    const CZMRArray<int> size = Size(1000, 1500);
    // Tolerance disc of radius 0.03 x 1500 = 45: 0.42% of the image.
    EXPECT_EQ(ransac.SparseThreshold(20, size, size), 16);    // 8 x (2 + 18 x 0.0042) = 16.6
    EXPECT_EQ(ransac.SparseThreshold(100, size, size), 59);   // 0.6 x 100
    EXPECT_EQ(ransac.SparseThreshold(2000, size, size), 1199);
    CParameter off;
    off.Set("sparseShare", 2.0f);
    ransac.m_parameters.Set(off);
    EXPECT_GE(ransac.SparseThreshold(50, size, size), 50);  // a share above 1 turns it off
}

TEST(RANSACTest, CandidatesTakenByDecreasingCount)
{
    const SyntheticPair small = MakePair(kSimilarity, 30, 0, 6);
    const SyntheticPair large = MakePair(kSimilarity, 40, 0, 7);
    VerificationRun run(4);
    run.SetPair(0, 1, small.p1, small.p2);
    run.SetPair(0, 2, large.p1, large.p2);
    run.SetPair(0, 3, small.p1, small.p2);
    CParameter parameters;
    parameters.Set("nMatchesPerImage", 2);
    const std::string log = run.Verify(parameters);
    // Ranks: 2 (40 matches), then 1 before 3 (equal counts keep image order).
    const size_t first = log.find("0>2, "), second = log.find("0>1, ");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("0>3"), std::string::npos);
}

TEST(RANSACTest, PairWithoutAnyModelIsRejected)
{
    // Every match at the same two positions: no sample has two distinct points.
    CMatrix<float> p1(2, 60), p2(2, 60);
    p1 = 300.0f;
    p2 = 400.0f;
    for (const char* geom : {"sim", "hom"}) {
        VerificationRun run(2);
        run.SetPair(0, 1, p1, p2);
        CParameter parameters;
        parameters.Set("geom", geom);
        parameters.Set("alpha", -5.0f);  // even a threshold below zero accepts no model-less pair
        parameters.Set("beta", 0.3f);
        const std::string log = run.Verify(parameters);
        EXPECT_NE(log.find("0>1,     0,     0, "), std::string::npos) << geom;
        EXPECT_NE(log.find("0% - REJECT\n"), std::string::npos) << geom;
        EXPECT_EQ(run.inliers[0][1].m_nData, 0) << geom;
    }
}

TEST(RANSACTest, UnknownModelFitsNothing)
{
    const SyntheticPair pair = MakePair(kSimilarity, 100, 0, 8);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    run.SetPair(1, 0, pair.p2, pair.p1);
    CParameter parameters;
    parameters.Set("geom", "affine");
    const std::string log = run.Verify(parameters);
    EXPECT_NE(log.find(" Motion model -- affine not supported\n0>1, "), std::string::npos);
    EXPECT_NE(log.find(" Motion model -- affine not supported\n1>0, "), std::string::npos);
    EXPECT_EQ(run.inliers[0][1].m_nData, 0);
    EXPECT_EQ(run.inliers[1][0].m_nData, 0);
}

TEST(RANSACTest, CancelStopsBeforeTheNextImage)
{
    const SyntheticPair pair = MakePair(kSimilarity, 200, 0, 9);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    run.SetPair(1, 0, pair.p2, pair.p1);
    run.dialog.SetCanceled(true);
    const std::string log = run.Verify();
    EXPECT_NE(log.find("  Image 0\n"), std::string::npos);
    EXPECT_EQ(log.find("0>1"), std::string::npos);
    EXPECT_EQ(log.find("  Image 1\n"), std::string::npos);
    ASSERT_EQ(run.inliers.size(), 2u);
    EXPECT_EQ(run.inliers[0][1].m_nData, 0);
    EXPECT_EQ(run.inliers[1][0].m_nData, 0);
}

}  // namespace

// Cancels the run as soon as its verification reports: what comes next is the sampling.
class CancelOnVerification : public CStatusDlg {
public:
    void UpdateProgress(int stage, int, int) override
    {
        if (stage == eStageRansac)
            SetCanceled(true);
    }
};

TEST(RANSACTest, CancelStopsTheSamplingOfAPair)
{
    const SyntheticPair pair = MakePair(kSimilarity, 300, 100, 10);
    VerificationRun run(2);
    run.SetPair(0, 1, pair.p1, pair.p2);
    CancelOnVerification dialog;
    run.status.Create(&dialog, nullptr);
    CParameter parameters;
    parameters.Set("maxIterations", 1000000);
    const std::string log = run.Verify(parameters);
    EXPECT_NE(log.find("0>1,     0,     0"), std::string::npos) << log;
    EXPECT_EQ(run.inliers[0][1].m_nData, 0);
}

TEST(RANSACTest, SettingsOutOfTheirRangeAreAnErrorNamingThem)
{
    const SyntheticPair pair = MakePair(kSimilarity, 200, 0, 11);
    const std::pair<const char*, const char*> cases[] = {
        {"maxIterations", "2147483647"}, {"maxIterations", "0"}, {"epsilon", "nan"},
        {"alpha0", "-0.1"},              {"maxScaleS", "inf"},   {"nMatchesPerImage", "0"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        VerificationRun run(2);
        run.SetPair(0, 1, pair.p1, pair.p2);
        CParameter given, section;
        given.Set(std::string("ransac_") + name, value);
        section.SetNamed(given, "ransac");
        try {
            run.Verify(section);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(std::string("the setting ransac_") + name + " is \"" + value +
                                                          "\"; it must be a number from ",
                                                      0),
                      0u)
                << error.what();
        }
    }
}

namespace {

// n matches of points of k that the pair lays inside l (320 x 320), the first `right`
// of them where its model puts them, the others strewn over l.
void MatchesOf(const graypair::Pair& pair, int n, int right, CMatrix<float>& p1, CMatrix<float>& p2)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(20.0f, 300.0f);
    p1.Create(2, n), p2.Create(2, n);
    for (int i = 0; i < n;) {
        const float r = at(random), col = at(random);
        float r2, c2;
        pair.Map(r, col, r2, c2);
        if (!(r2 > 5 && r2 < 315 && c2 > 5 && c2 < 315))
            continue;
        if (i >= right)
            r2 = at(random), c2 = at(random);
        p1(0, i) = r, p1(1, i) = col, p2(0, i) = r2, p2(1, i) = c2;
        ++i;
    }
}

// Verifies the run's pairs on the scans' gray pixels, recording what each accepted pair
// leaves to the layout's judgement in doubts; returns the log.
std::string VerifyOnPixels(VerificationRun& run, const std::vector<GrayPyramid>& grays, PairDoubts& doubts)
{
    const int n = run.nImages;
    std::vector<std::vector<CMatrix<float>>> aligned(n, std::vector<CMatrix<float>>(n));
    doubts.assign(n, std::vector<PairDoubt>(n));
    CRANSAC ransac;
    ransac.AlignWith(grays, aligned);
    ransac.RecordDoubts(doubts);
    testing::internal::CaptureStderr();
    ransac.Create(run.inliers, run.coords, run.counts, n, run.sizes, CParameter(), run.status);
    return testing::internal::GetCapturedStderr();
}

// Matches that fit one model well enough to pass on their count; the scans' pixels
// decide whether they are neighbours, or leave it to the layout's judgement.
struct PixelsCase {
    const char* name;
    unsigned lSeed;  // the spots l sees: those of k, or another scene
    bool accepted;
    const char* why = "";  // in the refusal's line
    bool lattice = false;  // both see one motif repeated on a lattice instead
    bool toLayout = false;  // refused, but taken on the layout's judgement with its look-alike
};

void PrintTo(const PixelsCase& c, std::ostream* os) { *os << c.name; }

class RANSACPixelsTest : public ::testing::TestWithParam<PixelsCase> {};

TEST_P(RANSACPixelsTest, APairIsKeptOnlyWhereItsPixelsRepeat)
{
    const PixelsCase& c = GetParam();
    const graypair::Scene kScene = c.lattice ? graypair::Lattice(56) : graypair::Spots(5, 300, 320, 320);
    const graypair::Scene lScene = c.lattice ? kScene : graypair::Spots(c.lSeed, 300, 320, 320);
    const graypair::Pair pair = graypair::MakePair(kScene, 7, 1.03f, 40.0f, -60.0f, 320);
    const graypair::Pair other = graypair::MakePair(lScene, 7, 1.03f, 40.0f, -60.0f, 320);
    std::vector<GrayPyramid> grays{pair.k, other.l};

    CMatrix<float> p1, p2;
    MatchesOf(pair, 150, 150, p1, p2);
    VerificationRun run(2);
    run.sizes.assign(2, Size(320, 320));
    run.SetPair(0, 1, p1, p2);
    PairDoubts doubts;
    const std::string log = VerifyOnPixels(run, grays, doubts);
    EXPECT_EQ(run.inliers[0][1].m_nData > 0, c.accepted || c.toLayout) << log;
    EXPECT_NE(log.find(c.accepted ? "0>1 pixels agree" : "0>1 pixels disagree"), std::string::npos) << log;
    EXPECT_NE(log.find(c.accepted ? "- ACCEPT" : "- REJECT"), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    EXPECT_EQ(log.find("0>1 left to the layout's judgement") != std::string::npos, c.toLayout) << log;
    EXPECT_EQ(doubts[0][1].provisional, c.toLayout);
    // Where it could as well lie, for the judgement to weigh.
    EXPECT_EQ(doubts[0][1].shifts.size(), c.toLayout ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, RANSACPixelsTest,
                         ::testing::Values(PixelsCase{"SameScene", 5, true}, PixelsCase{"Stranger", 77, false},
                                           // Alike wherever the motif repeats: the model is a guess
                                           // that only the rest of a layout could bear out.
                                           PixelsCase{"RepeatingPicture", 5, false, "elsewhere", true, true}),
                         [](const ::testing::TestParamInfo<PixelsCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

CMatrix<float> FirstColumns(const CMatrix<float>& m, int n)
{
    CMatrix<float> first(2, n);
    for (int i = 0; i < n; ++i)
        first(0, i) = m(0, i), first(1, i) = m(1, i);
    return first;
}

// Three scans of one scene; scan 2 is scan 1 again, so it overlaps both. pair (0, 1)
// gets 150 matches of its model among 600 strewn over its overlap: far below the share
// its count asks, far above chance.
struct CountedRun {
    explicit CountedRun(bool stranger, bool thirdJoins)
    {
        const graypair::Scene scene = graypair::Spots(5, 300, 320, 320);
        const graypair::Pair pair = graypair::MakePair(scene, 7, 1.03f, 40.0f, -60.0f, 320);
        const graypair::Pair other =
            graypair::MakePair(stranger ? graypair::Spots(77, 300, 320, 320) : scene, 7, 1.03f, 40.0f, -60.0f, 320);
        grays = {pair.k, other.l, other.l};
        run.sizes.assign(3, Size(320, 320));
        CMatrix<float> p1, p2;
        MatchesOf(pair, 750, 150, p1, p2);
        run.SetPair(0, 1, p1, p2);
        if (thirdJoins) {
            // 0 and 2 as 0 and 1, all of their matches true; 2 and 1 the same scan.
            run.SetPair(0, 2, FirstColumns(p1, 150), FirstColumns(p2, 150));
            run.SetPair(2, 1, FirstColumns(p2, 150), FirstColumns(p2, 150));
        }
    }
    std::string Verify() { return VerifyOnPixels(run, grays, doubts); }
    VerificationRun run{3};
    std::vector<GrayPyramid> grays;
    PairDoubts doubts;
};

}  // namespace

TEST(RANSACCountedPairs, ManyAgreeingMatchesOfAPairTheCountRefusesLetItsPixelsDecide)
{
    CountedRun right(false, false);
    std::string log = right.Verify();
    // The count's own line stands as it was.
    EXPECT_NE(log.find("% - REJECT\n   0>1 refused by its count alone"), std::string::npos) << log;
    EXPECT_NE(log.find("0>1 left to the layout's judgement"), std::string::npos) << log;
    ASSERT_GT(right.run.inliers[0][1].m_nData, 100) << log;
    EXPECT_TRUE(right.doubts[0][1].provisional);

    CountedRun stranger(true, false);
    log = stranger.Verify();
    EXPECT_EQ(stranger.run.inliers[0][1].m_nData, 0) << log;
    EXPECT_NE(log.find("0>1 pixels disagree"), std::string::npos) << log;
}

TEST(RANSACCountedPairs, NotWeighedWhereSurerPairsJoinTheirScans)
{
    CountedRun joined(false, true);
    const std::string log = joined.Verify();
    EXPECT_GT(joined.run.inliers[0][2].m_nData, 0) << log;
    EXPECT_GT(joined.run.inliers[2][1].m_nData, 0) << log;
    EXPECT_EQ(joined.run.inliers[0][1].m_nData, 0) << log;
    EXPECT_NE(log.find("0>1 not weighed: surer pairs join its scans"), std::string::npos) << log;
}

namespace {

// Over its top rows the picture repeats every 56 pixels; below, spots that do not.
graypair::Scene RepeatingAboveSpots()
{
    const graypair::Scene lattice = graypair::Lattice(56), spots = graypair::Spots(5, 300, 320, 320);
    return [=](float r, float c) {
        const float w = std::min(std::max((r - 150.0f) / 8.0f, 0.0f), 1.0f);
        return (1 - w) * lattice(r, c) + w * spots(r, c);
    };
}

}  // namespace

TEST(RANSACCountedPairs, WhereMoreMatchesJoinALookAlikeThePixelsShowThePlace)
{
    const graypair::Pair pair = graypair::MakePair(RepeatingAboveSpots(), 7, 1.03f, 40.0f, -60.0f, 320);
    // 90 matches where the model puts them; 200 of points where the picture repeats
    // matched to the look-alike a period along; 1200 strewn: the look-alike wins the
    // count, and neither passes it.
    CMatrix<float> right, rightL;
    MatchesOf(pair, 1290, 90, right, rightL);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> row(20.0f, 135.0f), col(20.0f, 240.0f);
    for (int i = 90; i < 290;) {
        const float r = row(random), c = col(random);
        float r2, c2;
        pair.Map(r, c + 56.0f, r2, c2);
        if (!(r2 > 5 && r2 < 315 && c2 > 5 && c2 < 315))
            continue;
        right(0, i) = r, right(1, i) = c, rightL(0, i) = r2, rightL(1, i) = c2;
        ++i;
    }
    VerificationRun run(2);
    run.sizes.assign(2, Size(320, 320));
    run.SetPair(0, 1, right, rightL);
    PairDoubts doubts;
    const std::string log = VerifyOnPixels(run, {pair.k, pair.l}, doubts);
    EXPECT_NE(log.find("0>1 agrees better moved"), std::string::npos) << log;
    ASSERT_GT(run.inliers[0][1].m_nData, 40) << log;
    EXPECT_TRUE(doubts[0][1].provisional);
    // What it keeps are the matches of the place itself (and a strewn one that lands
    // there by chance, at most a few).
    const CZMRArray<int>& kept = run.inliers[0][1];
    int ofThePlace = 0;
    for (int i = 0; i < kept.m_nData; ++i)
        ofThePlace += kept[i] < 90 ? 1 : 0;
    EXPECT_GE(ofThePlace, 85) << log;
    EXPECT_LE(kept.m_nData - ofThePlace, 3) << log;
}
