// Which scans the pairs still lay together once the pairs that do not stand, and the
// scans left out, are gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "StandingPairs.h"

namespace {

struct StandingCase {
    const char* name;
    std::vector<int> scans;
    std::vector<std::pair<int, int>> standing, fallen;  // pairs, k < l
    std::vector<int> placed;
};

void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.name; }

class StandingPairsTest : public ::testing::TestWithParam<StandingCase> {};

TEST_P(StandingPairsTest, KeepsWhatStandingPairsLayWithTheMost)
{
    const StandingCase& c = GetParam();
    const auto in = [](const std::vector<std::pair<int, int>>& pairs, int k, int l) {
        return std::find(pairs.begin(), pairs.end(), std::make_pair(k, l)) != pairs.end();
    };
    const std::vector<int> placed = PlacedByStandingPairs(
        c.scans, [&](int k, int l) { return in(c.standing, k, l) || in(c.fallen, k, l); },
        [&](int k, int l) { return in(c.standing, k, l); });
    EXPECT_EQ(placed, c.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StandingPairsTest,
    ::testing::Values(
        StandingCase{"EveryPairStands", {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}, {}, {0, 1, 2, 3}},
        // Laid on the others by a pair that does not stand alone: the larger side stays.
        StandingCase{"ASideOnAFallenPairGoes", {0, 1, 2, 3, 4}, {{0, 1}, {1, 2}, {3, 4}}, {{2, 3}}, {0, 1, 2}},
        StandingCase{"HeldBesidesByAStandingPair", {0, 1, 2, 3}, {{0, 1}, {1, 2}, {1, 3}}, {{2, 3}}, {0, 1, 2, 3}},
        // Two sides alike: the side of the first scan.
        StandingCase{"SidesAlike", {0, 1, 2, 3}, {{0, 1}, {2, 3}}, {{1, 2}}, {0, 1}},
        // Laid with the rest only through scan 2, left out already.
        StandingCase{"OnlyThroughAScanLeftOut", {0, 1, 3, 4}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {}, {0, 1}},
        // Pairs tell nothing where none is known.
        StandingCase{"NoPairAtAll", {0, 1, 2}, {}, {}, {0, 1, 2}},
        StandingCase{"ScansOfHighNumbers", {4, 9, 17}, {{4, 9}}, {{9, 17}}, {4, 9}}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });

}  // namespace
