// Aligning matches on the scans' pixels: a match placed a few pixels off is moved
// onto the spot its first point shows, through the pair's turn and scale, and left
// where it is whenever the pixels cannot say where that spot is.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "GrayPairSupport.h"
#include "MatchRefine.h"

namespace {

using namespace graypair;

// One match: (row, col) in k, and in l the truth moved by (offRow, offCol).
struct Moved {
    float row, col;      // where it ended in l
    float truthRow, truthCol;
    int count;           // how many moved
};

Moved AlignOne(const Pair& pair, float row, float col, float offRow, float offCol)
{
    CMatrix<float> from(2, 1), to(2, 1);
    from(0, 0) = row, from(1, 0) = col;
    Moved m{};
    pair.Map(row, col, m.truthRow, m.truthCol);
    to(0, 0) = m.truthRow + offRow, to(1, 0) = m.truthCol + offCol;
    CZMRArray<int> which(1);
    which[0] = 0;
    m.count = AlignMatches(to, from, which, pair.model, pair.k, pair.l);
    m.row = to(0, 0), m.col = to(1, 0);
    return m;
}

struct AlignCase {
    const char* name;
    float degrees, scale, offRow, offCol;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class AlignMatchesTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignMatchesTest, AMatchAFewPixelsOffLandsOnItsSpot)
{
    const AlignCase& c = GetParam();
    const Pair pair = MakePair(Spots(5, 120, 200, 200), c.degrees, c.scale, 3.0f, -4.0f);
    const Moved m = AlignOne(pair, 97.0f, 104.0f, c.offRow, c.offCol);
    ASSERT_EQ(m.count, 1);
    EXPECT_NEAR(m.row, m.truthRow, 0.08f);
    EXPECT_NEAR(m.col, m.truthCol, 0.08f);
}

INSTANTIATE_TEST_SUITE_P(Pairs, AlignMatchesTest,
                         ::testing::Values(AlignCase{"Shifted", 0, 1, 2.3f, -1.7f},
                                           AlignCase{"ShiftedFar", 0, 1, -4.6f, 3.9f},
                                           AlignCase{"Turned30", 30, 1, 1.4f, 2.2f},
                                           AlignCase{"TurnedHalfWay", 180, 1, -2.2f, -0.6f},
                                           AlignCase{"TurnedAndSmaller", 45, 0.9f, 0.8f, -2.9f},
                                           AlignCase{"AlreadyThere", 3, 1.02f, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// A homography is known only up to scale: the same model times 2.5 turns and scales
// the window as before.
TEST(AlignMatchesModel, AModelGivenUpToScaleWorksAsItself)
{
    Pair pair = MakePair(Spots(5, 120, 200, 200), 30, 0.9f, 3.0f, -4.0f);
    for (int i = 0; i < 9; ++i)
        pair.model.m_pData[i] *= 2.5f;
    CMatrix<float> from(2, 1), to(2, 1);
    from(0, 0) = 97.0f, from(1, 0) = 104.0f;
    const float truthRow = (pair.model(0, 0) * 97.0f + pair.model(0, 1) * 104.0f + pair.model(0, 2)) / 2.5f;
    const float truthCol = (pair.model(1, 0) * 97.0f + pair.model(1, 1) * 104.0f + pair.model(1, 2)) / 2.5f;
    to(0, 0) = truthRow + 1.5f, to(1, 0) = truthCol - 2.0f;
    CZMRArray<int> which(1);
    which[0] = 0;
    ASSERT_EQ(AlignMatches(to, from, which, pair.model, pair.k, pair.l), 1);
    EXPECT_NEAR(to(0, 0), truthRow, 0.08f);
    EXPECT_NEAR(to(1, 0), truthCol, 0.08f);
}

// Pixels that cannot fix the spot leave the match as it was.
TEST(AlignMatchesRefusal, WindowsThatFixNoSpotLeaveTheMatchAlone)
{
    struct Refusal {
        const char* name;
        Scene k, l;
    };
    const Scene spots = Spots(5, 120, 200, 200);
    const Refusal cases[] = {
        {"flat", [](float, float) { return 90.0f; }, [](float, float) { return 90.0f; }},
        // A straight edge fixes only the step across it; a faint ripple along it too
        // little to go by.
        {"edge", [](float r, float c) { return 128.0f + 80.0f * std::tanh((c - 100.0f) / 1.5f) + 2.0f * std::sin(0.4f * r); },
         [](float r, float c) { return 128.0f + 80.0f * std::tanh((c - 100.0f) / 1.5f) + 2.0f * std::sin(0.4f * r); }},
        // The other scan shows something else there.
        {"stranger", spots, Spots(77, 120, 200, 200)},
    };
    for (const Refusal& c : cases) {
        CMatrix<float> same(3, 3);
        same(0, 0) = same(1, 1) = same(2, 2) = 1;
        const Pair pair{Scan(200, 200, c.k, [](float&, float&) {}), Scan(200, 200, c.l, [](float&, float&) {}), same};
        const Moved m = AlignOne(pair, 100.0f, 100.0f, 1.6f, -2.1f);
        EXPECT_EQ(m.count, 0) << c.name;
        EXPECT_EQ(m.row, m.truthRow + 1.6f) << c.name;
        EXPECT_EQ(m.col, m.truthCol - 2.1f) << c.name;
    }
}

// A point in the middle of a wide flat patch: the first level's window sees flat
// colour only, a coarser one takes in the patch's rim, and the full-size position
// comes out right through the coarser level's pixel centres (the scans face opposite
// ways, so that an error there would not cancel out).
TEST(AlignMatchesLevels, APointInAFlatPatchIsAlignedOnACoarserLevel)
{
    const Scene spots = Spots(9, 400, 400, 400);
    const Scene patch = [spots](float r, float c) {
        const float d = std::hypot(r - 150.0f, c - 160.0f);
        const float inside = 0.5f - 0.5f * std::tanh((d - 24.0f) / 1.2f);
        return inside * 60.0f + (1 - inside) * spots(r, c);
    };
    const Pair pair = MakePair(patch, 180, 1, 2.0f, 1.0f, 300);
    const Moved m = AlignOne(pair, 150.0f, 160.0f, 1.8f, -1.2f);
    ASSERT_EQ(m.count, 1);
    EXPECT_NEAR(m.row, m.truthRow, 0.25f);
    EXPECT_NEAR(m.col, m.truthCol, 0.25f);
}

}  // namespace
