// A pair judged on its pixels: laid on each other by the right model, two scans of
// one scene repeat their detail whatever their gain; a model a few pixels off, a
// stranger or a blank overlap do not, and say so.

#include <gtest/gtest.h>

#include <ostream>

#include "GrayPairSupport.h"
#include "OverlapAgreement.h"

namespace {

using namespace graypair;

// l's pixels through a scanner of other gain and offset.
void Regain(GrayPyramid& scan, float gain, float offset)
{
    scan.resize(1);
    for (unsigned char& p : scan[0].pixels) {
        const float v = gain * static_cast<float>(p) + offset + 0.5f;
        p = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    BuildGrayPyramid(scan);
}

enum class Expect { Alike, Unlike, Blank };

struct OverlapCase {
    const char* name;
    Scene lScene;       // what l sees (k sees the spots)
    float gain;         // of l
    float modelShift;   // rows the model given is off by
    Expect expect;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapAgreementTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapAgreementTest, TellsTrueNeighboursFromStrangers)
{
    const OverlapCase& c = GetParam();
    const Scene spots = Spots(5, 300, 320, 320);
    Pair pair = MakePair(spots, 7, 1.03f, 40.0f, -60.0f, 320);
    if (c.lScene) {
        const Pair other = MakePair(c.lScene, 7, 1.03f, 40.0f, -60.0f, 320);
        pair.l = other.l;
        if (c.expect == Expect::Blank)
            pair.k = other.k;
    }
    Regain(pair.l, c.gain, 128.0f * (1.0f - c.gain));
    pair.model(0, 2) += c.modelShift;
    const OverlapAgreement a = MeasureOverlap(pair.model, pair.k, pair.l);
    ASSERT_GT(a.samples, 1000);
    switch (c.expect) {
    case Expect::Alike:
        EXPECT_GT(a.correlation, 0.8f);
        EXPECT_GT(a.detail, 5.0f);
        break;
    case Expect::Unlike:
        EXPECT_LT(a.correlation, 0.25f);
        EXPECT_GT(a.detail, 5.0f);
        break;
    case Expect::Blank:
        // Below the least detail the engine judges by: whole gray levels of a ramp only.
        EXPECT_LT(a.detail, 3.0f);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, OverlapAgreementTest,
    ::testing::Values(OverlapCase{"TrueModel", nullptr, 1.0f, 0.0f, Expect::Alike},
                      OverlapCase{"OtherGainAndOffset", nullptr, 0.7f, 0.0f, Expect::Alike},
                      OverlapCase{"ModelTwelvePixelsOff", nullptr, 1.0f, 12.0f, Expect::Unlike},
                      OverlapCase{"Stranger", Spots(77, 300, 320, 320), 1.0f, 0.0f, Expect::Unlike},
                      // Smooth shading alike in both is no evidence of a neighbour.
                      OverlapCase{"SmoothShadingOnly", [](float r, float c) { return 60 + 0.3f * r + 0.2f * c; },
                                  1.0f, 0.0f, Expect::Blank}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST(FitPairModelTest, FitsTheListedMatchesAndRefusesTooFew)
{
    CMatrix<float> p1(2, 3), p2(2, 3), model;
    const float rows[3] = {10, 200, 50}, cols[3] = {20, 40, 300};
    for (int i = 0; i < 3; ++i) {
        p1(0, i) = rows[i], p1(1, i) = cols[i];
        p2(0, i) = rows[i] + 5, p2(1, i) = cols[i] - 7;
    }
    CZMRArray<int> all(3), one(1);
    for (int i = 0; i < 3; ++i)
        all[i] = i;
    ASSERT_TRUE(FitPairModel(model, p1, p2, all, false));
    EXPECT_NEAR(model(0, 0), 1.0f, 1e-4f);
    EXPECT_NEAR(model(0, 2), 5.0f, 1e-3f);
    EXPECT_NEAR(model(1, 2), -7.0f, 1e-3f);
    EXPECT_FALSE(FitPairModel(model, p1, p2, one, false));
    EXPECT_FALSE(FitPairModel(model, p1, p2, all, true));
}

}  // namespace
