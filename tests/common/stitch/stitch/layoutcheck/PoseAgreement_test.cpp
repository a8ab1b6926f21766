// How two scans agree laid one way against another: patches that match about as their
// grain allows and those far short are told apart, and a pose weighed against the
// layout's gathers nothing where it is as good (a period of a repeating picture away)
// and at most kMostTelling a patch where it is plainly wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrayPairSupport.h"
#include "PoseAgreement.h"

namespace {

using namespace graypair;

struct CountCase {
    const char* name;
    std::vector<float> shortfalls;
    float grain;
    float typical;
    int matching, fallingShort;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class PoseAgreementCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(PoseAgreementCounts, TellMatchingFromFarShort)
{
    const CountCase& c = GetParam();
    PoseAgreement agreement;
    agreement.shortfalls = c.shortfalls;
    EXPECT_EQ(agreement.Textured(), static_cast<int>(c.shortfalls.size()));
    EXPECT_FLOAT_EQ(agreement.Typical(), c.typical);
    EXPECT_EQ(agreement.Matching(c.grain), c.matching);
    EXPECT_EQ(agreement.FallingShort(c.grain), c.fallingShort);
}

INSTANTIATE_TEST_SUITE_P(
    Shortfalls, PoseAgreementCounts,
    ::testing::Values(
        CountCase{"GrainOnly", {0.011f, 0.008f, 0.012f, 0.01f, 0.009f}, 0.01f, 0.01f, 5, 0},
        // Within three grains matches; from ten grains on falls far short; between, neither.
        CountCase{"SomeFarShort", {0.01f, 0.5f, 0.02f, 0.9f, 0.05f}, 0.01f, 0.05f, 2, 2},
        // Grain below 0.003 is taken as 0.003: a hair off is not far short.
        CountCase{"NearPerfectScans", {0.001f, 0.02f, 0.008f, 0.04f}, 0.0005f, 0.02f, 2, 1},
        CountCase{"NoPatches", {}, 0.01f, 0.0f, 0, 0}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

ScanPlacement PlacementOf(const CMatrix<float>& model)
{
    return {model(0, 0), model(0, 1), model(0, 2), model(1, 2)};
}

// Dark lines every 48 pixels both ways, as mortar or grout, each cell between them of a
// flat shade of its own: the outlines repeat, the shades do not.
Scene ShadedCells()
{
    return [](float r, float c) {
        const float cellRow = std::floor(r / 48), cellCol = std::floor(c / 48);
        const float inRow = r - 48 * cellRow, inCol = c - 48 * cellCol;
        if (inRow < 5 || inCol < 5)
            return 60.0f;
        const unsigned h = static_cast<unsigned>(cellRow + 50) * 2654435761u ^ static_cast<unsigned>(cellCol + 50) * 40503u;
        return 100.0f + static_cast<float>((h >> 8) % 120);
    };
}

enum class Picture { Spots, Lattice, ShadedCells };

// Scan l sees the scene turned 2 degrees, scaled 1.01 and moved; each scan its own grain
// (and l, of the shaded cells, its own gain and offset). Made once: a scene of spots
// takes a second.
const Pair& ScansOf(Picture picture)
{
    static const Pair spots = MakePair(Grain(Spots(5, 400, 320, 320), 1, 1.5f), Grain(Spots(5, 400, 320, 320), 2, 1.5f),
                                       2.0f, 1.01f, 3.0f, -2.0f, 320);
    static const Pair lattice =
        MakePair(Grain(Lattice(48), 1, 1.5f), Grain(Lattice(48), 2, 1.5f), 2.0f, 1.01f, 3.0f, -2.0f, 320);
    static const Scene cells = ShadedCells();
    static const Pair shaded = MakePair(Grain(cells, 1, 1.5f),
                                        Grain([](float r, float c) { return 0.9f * cells(r, c) + 12.0f; }, 2, 1.5f),
                                        2.0f, 1.01f, 3.0f, -2.0f, 320);
    return picture == Picture::Spots ? spots : picture == Picture::Lattice ? lattice : shaded;
}

enum class Expect { AsWell, FarShort };

struct MoveCase {
    const char* name;
    Picture picture;  // spots that do not repeat, a picture repeating every 48 pixels, or shaded cells
    float dRow, dCol;  // the move, in A's pixels
    Expect expect;
    // Of the patches with detail at the move, the share at least that fall far short.
    float farShort = 0.8f;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ComparePosesTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ComparePosesTest, WeighsTheMovedPoseAgainstTheLayouts)
{
    const MoveCase& c = GetParam();
    const Pair& pair = ScansOf(c.picture);
    const ScanPlacement layout = PlacementOf(pair.model);
    float r, col;
    layout.MapShift(c.dRow, c.dCol, r, col);
    PatchMatchers matchers;
    const PoseComparison comparison =
        ComparePoses(pair.k, pair.l, layout, layout.MovedBy(r, col), 0, 80, 2, 0.01f, matchers);
    ASSERT_GE(comparison.layout.Textured(), 20);
    ASSERT_GE(comparison.weighed, 20);
    // The layout is right: its patches fall short by grain alone, the unit.
    EXPECT_LT(comparison.grain, 0.05f);
    EXPECT_EQ(comparison.layout.FallingShort(comparison.grain), 0);
    const float roots = 3.0f * std::sqrt(static_cast<float>(comparison.weighed));
    if (c.expect == Expect::AsWell) {
        EXPECT_LT(std::fabs(comparison.excess), roots);
        EXPECT_GE(comparison.moved.Matching(comparison.grain), comparison.moved.Textured() * 9 / 10);
    } else {
        EXPECT_GE(comparison.moved.FallingShort(comparison.grain), c.farShort * comparison.moved.Textured());
        // Each patch tells at most kMostTelling, however far short it falls.
        EXPECT_LE(comparison.excess, kMostTelling * static_cast<float>(comparison.weighed));
        EXPECT_GE(comparison.excess, c.farShort * kMostTelling * static_cast<float>(comparison.weighed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ComparePosesTest,
    // Each patch is sought two pixels either way.
    ::testing::Values(MoveCase{"WithinTheSearch", Picture::Spots, 2.0f, -1.0f, Expect::AsWell},
                      MoveCase{"PastTheSearch", Picture::Spots, 0.0f, 5.0f, Expect::FarShort},
                      MoveCase{"FarOff", Picture::Spots, 0.0f, 40.0f, Expect::FarShort},
                      MoveCase{"APeriodAway", Picture::Lattice, 48.0f, 0.0f, Expect::AsWell},
                      MoveCase{"TwoPeriodsAcross", Picture::Lattice, 0.0f, -96.0f, Expect::AsWell},
                      MoveCase{"HalfAPeriodAway", Picture::Lattice, 24.0f, 24.0f, Expect::FarShort},
                      // The outlines match a period away; the shades of the cells do not
                      // (of two cells alike in shade, the patch matches).
                      MoveCase{"ShadedCellsAPeriodAway", Picture::ShadedCells, 48.0f, 0.0f, Expect::FarShort, 0.6f},
                      MoveCase{"ShadedCellsWithinTheSearch", Picture::ShadedCells, 1.0f, 1.0f, Expect::AsWell}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(ComparePoses, WhereTheLayoutLaysTooFewTheGivenGrainIsTheUnit)
{
    const Pair& pair = ScansOf(Picture::Spots);
    const ScanPlacement truth = PlacementOf(pair.model);
    PatchMatchers matchers;
    // The layout lays A beside B; the moved pose where it belongs.
    const PoseComparison comparison =
        ComparePoses(pair.k, pair.l, truth.MovedBy(0, 400), truth, 0, 80, 2, 0.02f, matchers);
    EXPECT_LT(comparison.layout.Textured(), 5);
    EXPECT_EQ(comparison.grain, 0.02f);
    EXPECT_GE(comparison.weighed, 20);
}

}  // namespace
