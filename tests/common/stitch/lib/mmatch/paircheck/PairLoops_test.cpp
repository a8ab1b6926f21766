// The accepted pairs of a set weighed against each other: a wrong pair shows in the loops
// it leaves open and in the overlaps it makes that disagree; where the loops cannot tell
// which pair is wrong, every pair that may be goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "PairLoops.h"

namespace {

constexpr int kRows = 1000, kCols = 700;

// A scan's place on the page: page = R (scan) + t.
struct Place {
    float turn, row, col;
};

CMatrix<float> Similarity(float turn, float row, float col)
{
    CMatrix<float> m(3, 3);
    m(0, 0) = std::cos(turn), m(0, 1) = std::sin(turn), m(0, 2) = row;
    m(1, 0) = -std::sin(turn), m(1, 1) = std::cos(turn), m(1, 2) = col;
    m(2, 0) = m(2, 1) = 0, m(2, 2) = 1;
    return m;
}

CMatrix<float> Times(const CMatrix<float>& a, const CMatrix<float>& b)
{
    CMatrix<float> out(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int i = 0; i < 3; ++i)
                sum += a(r, i) * b(i, c);
            out(r, c) = sum;
        }
    return out;
}

CMatrix<float> Inverse(const Place& p)
{
    // R^-1 (x - t), R a turn.
    const CMatrix<float> back = Similarity(-p.turn, 0, 0);
    CMatrix<float> shift = Similarity(0, -p.row, -p.col);
    return Times(back, shift);
}

// The true model of scan k onto scan l.
CMatrix<float> True(const std::vector<Place>& places, int k, int l)
{
    const Place& pk = places[k];
    return Times(Inverse(places[l]), Similarity(pk.turn, pk.row, pk.col));
}

struct Wrong {
    int k, l;
    float row, col, turn;  // what the pair's model is off by, in l
    bool aboutAnchor = false;  // turned about where it was fitted, not l's origin
};

struct LoopCase {
    const char* name;
    std::vector<Place> places;
    std::vector<std::pair<int, int>> pairs;
    std::vector<Wrong> wrong;
    std::set<std::pair<int, int>> refused;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

void Apply(const CMatrix<float>& m, const float in[2], float out[2])
{
    out[0] = m(0, 0) * in[0] + m(0, 1) * in[1] + m(0, 2);
    out[1] = m(1, 0) * in[0] + m(1, 1) * in[1] + m(1, 2);
}

// A pair fitted where its scans overlap: halfway from k's centre to l's.
void Anchor(PairModel& m, const std::vector<Place>& places)
{
    const float centre[2] = {kRows / 2.0f, kCols / 2.0f};
    float lCentreInK[2];
    Apply(True(places, m.l, m.k), centre, lCentreInK);
    m.anchorK[0] = (centre[0] + lCentreInK[0]) / 2, m.anchorK[1] = (centre[1] + lCentreInK[1]) / 2;
    Apply(m.model, m.anchorK, m.anchorL);
}

std::vector<PairModel> Models(const LoopCase& c)
{
    std::vector<PairModel> models;
    for (auto [k, l] : c.pairs) {
        PairModel m;
        m.k = k, m.l = l;
        m.model = True(c.places, k, l);
        Anchor(m, c.places);
        for (const Wrong& w : c.wrong) {
            if (w.k != k || w.l != l)
                continue;
            CMatrix<float> off = Similarity(w.turn, w.row, w.col);
            if (w.aboutAnchor) {
                float turned[2];
                Apply(off, m.anchorL, turned);
                off(0, 2) += m.anchorL[0] - turned[0], off(1, 2) += m.anchorL[1] - turned[1];
            }
            m.model = Times(off, m.model);
        }
        // Pairs fitted on their pixels land a few tenths of a pixel off.
        m.model(0, 2) += 0.3f * static_cast<float>((k + 2 * l) % 3 - 1);
        Anchor(m, c.places);
        models.push_back(m);
    }
    return models;
}

// 2 x 3 scans at 30 % overlap, a little turned; strips of four.
const std::vector<Place> kGrid{{0.01f, 0, 0},       {-0.02f, 0, 490},      {0.015f, 0, 980},
                               {0.0f, 700, 0},      {0.02f, 700, 490},     {-0.01f, 700, 980}};
const std::vector<Place> kStrips{{0.01f, 0, 0}, {-0.02f, 0, 490}, {0.015f, 0, 980}, {0.0f, 0, 1470}};
// Each scan with its neighbours across, down and corner to corner.
const std::vector<std::pair<int, int>> kGridPairs{{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4},
                                                  {2, 5}, {0, 4}, {1, 5}, {1, 3}, {2, 4}};

// Two rows of four, each scan paired with the next across and the one below.
const std::vector<Place> kTwoRows{{0.01f, 0, 0},     {-0.02f, 0, 490},   {0.015f, 0, 980},  {0.0f, 0, 1470},
                                  {0.0f, 700, 0},    {0.02f, 700, 490},  {-0.01f, 700, 980}, {0.005f, 700, 1470}};
const std::vector<std::pair<int, int>> kTwoRowsPairs{{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6},
                                                     {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

std::vector<std::pair<int, int>> With(std::vector<std::pair<int, int>> pairs, std::pair<int, int> more)
{
    pairs.push_back(more);
    return pairs;
}

class PairLoopsTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PairLoopsTest, RefusesThePairsTheLoopsConvict)
{
    const LoopCase& c = GetParam();
    std::set<std::pair<int, int>> refused;
    for (const LoopRefusal& r : RefuseOpenLoops(Models(c), static_cast<int>(c.places.size()), 3.0f, nullptr)) {
        refused.insert({r.k, r.l});
        EXPECT_GT(r.gap, 3.0f);
        EXPECT_GE(r.loop.size(), 3u);
    }
    EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, PairLoopsTest,
    ::testing::Values(
        LoopCase{"AllRight", kGrid, kGridPairs, {}, {}},
        // A repeat a period away: every loop through the pair is open, none closes.
        LoopCase{"OnePairAPeriodOff", kGrid, kGridPairs, {{1, 4, 0.0f, 82.0f, 0.0f}}, {{1, 4}}},
        // A fit slid along shading, turned.
        LoopCase{"OnePairTurned", kGrid, kGridPairs, {{4, 5, 0.0f, 0.0f, 0.012f}}, {{4, 5}}},
        // Matches in a narrow band fix a pair where they lie and leave its turn a little
        // loose: the loops close where the pairs overlap, however far off the far
        // corners are carried.
        LoopCase{"PairsTurnedAboutWhereTheyWereFitted", kGrid, kGridPairs,
                 {{0, 1, 0.0f, 0.0f, 0.004f, true}, {1, 4, 0.0f, 0.0f, -0.004f, true}, {4, 3, 0.0f, 0.0f, 0.004f, true},
                  {0, 3, 0.0f, 0.0f, -0.004f, true}, {2, 5, 0.0f, 0.0f, 0.004f, true}},
                 {}},
        LoopCase{"TwoPairsOff", kGrid, kGridPairs, {{0, 1, 40.0f, 0.0f, 0.0f}, {2, 5, -5.0f, 9.0f, 0.0f}},
                 {{0, 1}, {2, 5}}},
        // Four scans round one loop: any of the four may be the wrong one.
        LoopCase{"PlainLoopOfFour", {kGrid[0], kGrid[1], kGrid[3], kGrid[4]}, {{0, 1}, {1, 3}, {3, 2}, {2, 0}},
                 {{1, 3, 0.0f, 30.0f, 0.0f}}, {{0, 1}, {1, 3}, {2, 3}, {0, 2}}},
        // Corner to far corner, as if the last scan lay over the first (a page whose
        // lines look alike): no loop of three or four holds the pair, the long way round
        // through the right pairs is open.
        LoopCase{"APairOfScansFarApart", kTwoRows, With(kTwoRowsPairs, {0, 7}), {{0, 7, -700.0f, -1470.0f, 0.0f}},
                 {{0, 7}}},
        LoopCase{"TwoRowsRight", kTwoRows, kTwoRowsPairs, {}, {}},
        // Strips with no loop: nothing to tell by.
        LoopCase{"StripsWithoutLoops", kStrips, {{0, 1}, {1, 2}, {2, 3}}, {{1, 2, 0.0f, 50.0f, 0.0f}}, {}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// A loop of four the loops alone cannot tell the wrong pair of: each pair's own overlap
// is weighed, and the pairs that agree clearly worse than the best go alone.
struct OwnOverlapCase {
    const char* name;
    float wrongAgrees;     // the wrong pair's own overlap
    float oneRightAgrees;  // of one right pair, 0-1; the others agree 0.74
    float otherRightAgrees = 0.74f;  // of the right pair 2-3
    std::set<std::pair<int, int>> refused;
};

void PrintTo(const OwnOverlapCase& c, std::ostream* os) { *os << c.name; }

class OwnOverlapTest : public ::testing::TestWithParam<OwnOverlapCase> {};

TEST_P(OwnOverlapTest, APairItsOwnPixelsRefuteGoesAlone)
{
    const OwnOverlapCase& c = GetParam();
    const LoopCase loop{"", {kGrid[0], kGrid[1], kGrid[3], kGrid[4]}, {{0, 1}, {1, 3}, {3, 2}, {2, 0}},
                        {{1, 3, 0.0f, 30.0f, 0.0f}}, {}};
    const PairAgreement agreement = [&](int k, int l, const CMatrix<float>& model) {
        // Each pair weighed under its own model, k onto l.
        const auto pair = std::make_pair(std::min(k, l), std::max(k, l));
        const CMatrix<float> truth = True(loop.places, k, l);
        EXPECT_NEAR(std::hypot(model(0, 2) - truth(0, 2), model(1, 2) - truth(1, 2)),
                    pair == std::make_pair(1, 3) ? 30.0f : 0.0f, 1.0f);
        return pair == std::make_pair(1, 3)   ? c.wrongAgrees
               : pair == std::make_pair(0, 1) ? c.oneRightAgrees
               : pair == std::make_pair(2, 3) ? c.otherRightAgrees
                                              : 0.74f;
    };
    std::set<std::pair<int, int>> refused;
    for (const LoopRefusal& r : RefuseOpenLoops(Models(loop), 4, 3.0f, nullptr, agreement))
        refused.insert({r.k, r.l});
    EXPECT_EQ(refused, c.refused);
}

const std::set<std::pair<int, int>> kWholeLoop{{0, 1}, {1, 3}, {2, 3}, {0, 2}};

INSTANTIATE_TEST_SUITE_P(
    Loops, OwnOverlapTest,
    ::testing::Values(OwnOverlapCase{"WrongPairAgreesClearlyWorse", 0.46f, 0.74f, 0.74f, {{1, 3}}},
                      OwnOverlapCase{"WrongPairAgreesNearlyAsWell", 0.65f, 0.74f, 0.74f, kWholeLoop},
                      // A right pair of soft detail agrees as little: both go with the wrong one.
                      OwnOverlapCase{"ARightPairAgreesAsLittle", 0.46f, 0.5f, 0.74f, {{0, 1}, {1, 3}}},
                      OwnOverlapCase{"APairWithTooLittleToTell", 0.46f, std::nanf(""), 0.74f, kWholeLoop}),
    [](const ::testing::TestParamInfo<OwnOverlapCase>& info) { return std::string(info.param.name); });

// Two pairs that lay scans with no pair of their own on each other: where those scans
// disagree there, one of the two is wrong, and neither can be told the one.
TEST(PairLoopsTest, AnOverlapTwoPairsMakeMustAgree)
{
    // Strips far enough apart for 0 and 2 to overlap through 1.
    const std::vector<Place> places{{0, 0, 0}, {0, 0, 300}, {0, 0, 600}};
    std::vector<PairModel> pairs(2);
    pairs[0].k = 0, pairs[0].l = 1, pairs[0].model = True(places, 0, 1);
    pairs[1].k = 1, pairs[1].l = 2, pairs[1].model = True(places, 1, 2);
    for (PairModel& pair : pairs)
        Anchor(pair, places);
    std::vector<std::pair<int, int>> asked;
    const auto disagreeOnTwo = [&](bool disagree) {
        return [&asked, disagree](int k, int m, const CMatrix<float>& model) {
            asked.push_back({k, m});
            // The overlap laid as the two pairs have it: 0 onto 2, 600 px along.
            EXPECT_NEAR(model(1, 2), -600.0f, 0.01f);
            return disagree;
        };
    };
    EXPECT_TRUE(RefuseOpenLoops(pairs, 3, 3.0f, disagreeOnTwo(false)).empty());
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 2}}));

    const std::vector<LoopRefusal> refused = RefuseOpenLoops(pairs, 3, 3.0f, disagreeOnTwo(true));
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(std::make_pair(refused[0].k, refused[0].l), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(refused[1].k, refused[1].l), std::make_pair(1, 2));
    EXPECT_EQ(refused[0].loop, (std::vector<int>{0, 1, 2}));
}

}  // namespace
