// A pair's model moved across its overlap: where the scans truly meet, and the picture
// has detail that does not repeat, they agree there and nowhere else; on a repeating
// picture or along a soft edge they agree as well elsewhere, and a model a step off
// agrees less than the true alignment beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "GrayPairSupport.h"
#include "ShiftSurface.h"
#include "ShiftVerdict.h"

namespace {

using namespace graypair;

// Soft light edges running down the picture, the same all along them.
Scene SoftEdges()
{
    return [](float, float c) {
        return 110.0f + 50.0f * std::tanh((c - 150.0f) / 5.0f) + 40.0f * std::exp(-(c - 70.0f) * (c - 70.0f) / 60.0f);
    };
}

enum class Expect { Unique, Repeats, Elsewhere, NoOverlap };

struct ShiftCase {
    const char* name;
    Scene scene;
    float modelRows, modelCols;  // how far off the model given is
    Expect expect;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class ShiftScanTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftScanTest, ThePixelsSayWhetherTheModelAloneFitsThem)
{
    const ShiftCase& c = GetParam();
    const Pair pair = MakePair(c.scene, 7, 1.03f, 40.0f, -60.0f, 320);
    CMatrix<float> model = pair.model;
    model(0, 2) += c.modelRows, model(1, 2) += c.modelCols;
    const ShiftVerdict v = JudgeShifts(model, pair.k, pair.l);
    if (c.expect == Expect::NoOverlap) {
        EXPECT_FALSE(v.overlap);
        return;
    }
    ASSERT_TRUE(v.overlap);
    EXPECT_TRUE(v.judged);
    switch (c.expect) {
    case Expect::Unique:
        EXPECT_GT(v.atModel, 0.9f);
        EXPECT_LT(v.rival, v.atModel - 0.3f) << "at " << v.rivalRow << ", " << v.rivalCol;
        EXPECT_FALSE(v.repeats);
        EXPECT_FALSE(v.elsewhere);
        break;
    case Expect::Repeats:
        EXPECT_TRUE(v.repeats) << v.atModel << " at the model, " << v.rival << " at " << v.rivalRow << ", "
                               << v.rivalCol;
        break;
    case Expect::Elsewhere:
        EXPECT_TRUE(v.elsewhere) << v.atModel << " at the model, " << v.rival << " at " << v.rivalRow << ", "
                                 << v.rivalCol;
        break;
    case Expect::NoOverlap:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ShiftScanTest,
    ::testing::Values(ShiftCase{"SpotsAtTheTrueModel", Spots(5, 300, 320, 320), 0, 0, Expect::Unique},
                      // Beyond the fine level's own look round the model: found from the coarse level.
                      ShiftCase{"SpotsWithTheModelTwentyFourPixelsOff", Spots(5, 300, 320, 320), 0, 24,
                                Expect::Elsewhere},
                      ShiftCase{"ALatticeAtTheTrueModel", Lattice(56), 0, 0, Expect::Repeats},
                      ShiftCase{"ALatticeWithTheModelAPeriodOff", Lattice(56), 56, 0, Expect::Repeats},
                      ShiftCase{"SoftEdgesAtTheTrueModel", SoftEdges(), 0, 0, Expect::Repeats},
                      ShiftCase{"AModelThatMissesTheScan", Spots(5, 300, 320, 320), 900, 0, Expect::NoOverlap}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST(ShiftScanTest, BlankPaperHasNothingToJudgeBy)
{
    const Pair pair = MakePair([](float, float) { return 200.0f; }, 7, 1.03f, 40.0f, -60.0f, 320);
    const ShiftVerdict v = JudgeShifts(pair.model, pair.k, pair.l);
    EXPECT_TRUE(v.overlap);
    EXPECT_FALSE(v.judged);
}

TEST(ShiftScanTest, TheCoarseScanPeaksAtTheModelAndReachesAcrossTheOverlap)
{
    const Pair pair = MakePair(Spots(5, 300, 320, 320), 7, 1.03f, 40.0f, -60.0f, 320);
    const ShiftScan scan = ScanShifts(pair.model, pair.k, pair.l, 1000);
    ASSERT_FALSE(scan.Empty());
    EXPECT_GE(scan.step, 4.0f);
    // As far as the overlap reaches either way: about 250 full-size pixels.
    EXPECT_GE(static_cast<float>(scan.rowReach) * scan.step, 200.0f);
    EXPECT_GE(static_cast<float>(scan.colReach) * scan.step, 200.0f);
    // Of the shifts that keep a good part of the overlap: a sliver agrees by chance.
    const int whole = scan.samples[scan.Index(0, 0)];
    int best = scan.Index(0, 0);
    for (std::size_t i = 0; i < scan.correlation.size(); ++i)
        if (scan.samples[i] * 3 >= whole && scan.correlation[i] > scan.correlation[best])
            best = static_cast<int>(i);
    EXPECT_EQ(best, scan.Index(0, 0));
    EXPECT_GT(scan.correlation[best], 0.9f);
}

// Two matches the pixels moved onto one spot fit a model that shrinks all of scan k to
// a point of scan l: judged, it must be within the scans, and it fits nothing.
TEST(ShiftScanTest, AModelThatShrinksTheScanToAPointIsJudgedWithinTheScans)
{
    const Pair pair = MakePair(Spots(5, 300, 320, 320), 7, 1.03f, 40.0f, -60.0f, 320);
    CMatrix<float> model = pair.model;
    model(0, 0) = -2.4e-13f, model(0, 1) = -4.7e-13f, model(1, 0) = 4.7e-13f, model(1, 1) = -2.4e-13f;
    model(0, 2) = 150.0f, model(1, 2) = 90.0f;
    const ShiftVerdict v = JudgeShifts(model, pair.k, pair.l);
    EXPECT_FALSE(v.judged && !v.elsewhere && !v.repeats && v.atModel > 0.5f);
}

}  // namespace
