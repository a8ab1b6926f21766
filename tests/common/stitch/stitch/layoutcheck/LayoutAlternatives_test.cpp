// Parts of a layout that could as well sit a shift away: found where an overlap across
// the cut agrees there and the cut matches there about as much as at the layout; a
// scan that cannot move alone drags what disagrees without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "LayoutAlternatives.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;
using Parts = std::vector<std::vector<int>>;
// What an overlap says of x moved against y at the one shift weighed.
using Outcomes = std::function<WeighedShift(int x, int y)>;

WeighedShift Says(ShiftOutcome outcome, float atLayout, float atShift, float asWell = 0.5f)
{
    return {outcome, atLayout, atShift, asWell};
}

// Every overlap says the same, whichever scan is moved.
Outcomes Everywhere(WeighedShift w)
{
    return [w](int, int) { return w; };
}

// Overlaps listed say their own; the rest the fallback.
Outcomes ByOverlap(std::vector<std::pair<std::pair<int, int>, WeighedShift>> listed, WeighedShift fallback)
{
    return [=](int x, int y) {
        for (const auto& l : listed)
            if (l.first == std::make_pair(std::min(x, y), std::max(x, y)))
                return l.second;
        return fallback;
    };
}

bool Overlapping(const Pairs& overlaps, int x, int y)
{
    return std::find(overlaps.begin(), overlaps.end(), std::make_pair(std::min(x, y), std::max(x, y))) !=
           overlaps.end();
}

struct AmbiguityCase {
    const char* name;
    int scans;
    Pairs overlaps;  // (smaller, larger)
    Outcomes says;
    Parts expected;  // the parts found, each sorted
};

void PrintTo(const AmbiguityCase& c, std::ostream* os) { *os << c.name; }

class FindAmbiguitiesTest : public ::testing::TestWithParam<AmbiguityCase> {};

TEST_P(FindAmbiguitiesTest, FindsThePartsThatCouldSitElsewhere)
{
    const AmbiguityCase& c = GetParam();
    std::vector<int> scans;
    for (int i = 0; i < c.scans; ++i)
        scans.push_back(i);
    const ShiftNeighbours near = [&](int x, float, float) {
        std::vector<int> overlapping;
        for (int y : scans)
            if (y != x && Overlapping(c.overlaps, x, y))
                overlapping.push_back(y);
        return overlapping;
    };
    const ShiftWeigher weigh = [&](int x, int y, float, float) { return c.says(x, y); };
    const std::vector<Ambiguity> found = FindAmbiguities(scans, {{48.0f, -6.0f}}, near, weigh);

    Parts parts;
    for (const Ambiguity& a : found) {
        std::vector<int> moved = a.moved;
        std::sort(moved.begin(), moved.end());
        parts.push_back(moved);
        EXPECT_EQ(a.row, 48.0f);
        EXPECT_EQ(a.col, -6.0f);
        // The cut: every overlap between the part and the rest, once.
        Pairs cut;
        for (const auto& o : c.overlaps)
            if (std::count(moved.begin(), moved.end(), o.first) != std::count(moved.begin(), moved.end(), o.second))
                cut.push_back(o);
        Pairs got = a.cut;
        std::sort(got.begin(), got.end());
        std::sort(cut.begin(), cut.end());
        EXPECT_EQ(got, cut);
    }
    std::sort(parts.begin(), parts.end());
    Parts expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FindAmbiguitiesTest,
    ::testing::Values(
        AmbiguityCase{"AgreesAsWellAShiftAway", 2, {{0, 1}}, Everywhere(Says(ShiftOutcome::Agrees, 20, 18)),
                      {{0}, {1}}},
        AmbiguityCase{"DisagreesThere", 2, {{0, 1}}, Everywhere(Says(ShiftOutcome::Disagrees, 20, 0)), {}},
        AmbiguityCase{"SaysNothingThere", 2, {{0, 1}}, Everywhere(Says(ShiftOutcome::Silent, 20, 20)), {}},
        // Slid until a corner matches by chance: agrees, but on a few patches only.
        AmbiguityCase{"AgreesOnAFewPatchesOnly", 2, {{0, 1}}, Everywhere(Says(ShiftOutcome::Agrees, 20, 6)), {}},
        // A scan laid over a copy of itself asks a smaller share.
        AmbiguityCase{"StackedOnACopy", 2, {{0, 1}}, Everywhere(Says(ShiftOutcome::Agrees, 20, 4, 0.15f)),
                      {{0}, {1}}},
        // Scan 2 hangs on scan 1 only: moving 1 drags 2, and the pair sits as well elsewhere.
        AmbiguityCase{"ChainDragsWhatHangsOnIt", 3, {{0, 1}, {1, 2}},
                      ByOverlap({{{1, 2}, Says(ShiftOutcome::Disagrees, 30, 0)}}, Says(ShiftOutcome::Agrees, 20, 18)),
                      {{0}, {1, 2}}},
        AmbiguityCase{"ChainHeldTogether", 3, {{0, 1}, {1, 2}}, Everywhere(Says(ShiftOutcome::Disagrees, 20, 0)), {}},
        // A ring: moving any one scan drags the next, all the way round but for one.
        AmbiguityCase{"RingHeldTheOtherWayRound", 4, {{0, 1}, {1, 2}, {2, 3}, {0, 3}},
                      ByOverlap({{{0, 3}, Says(ShiftOutcome::Agrees, 20, 19)}}, Says(ShiftOutcome::Disagrees, 20, 0)),
                      {}},
        // Moving scan 0 loses what its overlap with 2 matched; moving 1 alone loses nothing.
        AmbiguityCase{"CutMatchesTooLittleTogether", 3, {{0, 1}, {0, 2}},
                      ByOverlap({{{0, 2}, Says(ShiftOutcome::Silent, 40, 0)}}, Says(ShiftOutcome::Agrees, 10, 10)),
                      {{1}}}),
    [](const ::testing::TestParamInfo<AmbiguityCase>& info) { return std::string(info.param.name); });

TEST(FindAmbiguities, EachShiftIsWeighedOnItsOwn)
{
    const ShiftNeighbours near = [](int x, float, float) { return std::vector<int>{x == 3 ? 5 : 3}; };
    // The pair repeats down the rows by 60, not across.
    const ShiftWeigher weigh = [](int, int, float row, float col) {
        return row == 60.0f && col == 0.0f ? Says(ShiftOutcome::Agrees, 20, 20) : Says(ShiftOutcome::Disagrees, 20, 1);
    };
    const std::vector<Ambiguity> found = FindAmbiguities({3, 5}, {{0.0f, 60.0f}, {60.0f, 0.0f}}, near, weigh);
    ASSERT_EQ(found.size(), 2u);
    for (const Ambiguity& a : found) {
        EXPECT_EQ(a.row, 60.0f);
        EXPECT_EQ(a.col, 0.0f);
        EXPECT_EQ(a.moved.size(), 1u);
        EXPECT_EQ(a.cut, Pairs({{3, 5}}));
    }
}

struct DistinctCase {
    const char* name;
    std::vector<SuspectShift> shifts;
    int most;
    std::vector<std::pair<float, float>> expected;
};

void PrintTo(const DistinctCase& c, std::ostream* os) { *os << c.name; }

class DistinctShiftsTest : public ::testing::TestWithParam<DistinctCase> {};

TEST_P(DistinctShiftsTest, MergesAndKeepsTheWeightiest)
{
    const DistinctCase& c = GetParam();
    EXPECT_EQ(DistinctShifts(c.shifts, 6.0f, c.most), c.expected);
    // Whatever order they were found in, the same shifts (each as any of those merged).
    std::vector<SuspectShift> reversed(c.shifts.rbegin(), c.shifts.rend());
    const auto got = DistinctShifts(reversed, 6.0f, c.most);
    ASSERT_EQ(got.size(), c.expected.size());
    for (const auto& e : c.expected)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const std::pair<float, float>& g) {
            return std::hypot(g.first - e.first, g.second - e.second) <= 6.0f;
        })) << e.first << "," << e.second;
}

INSTANTIATE_TEST_SUITE_P(
    Suspects, DistinctShiftsTest,
    ::testing::Values(
        // Two weak near one outweigh one strong.
        DistinctCase{"NearOnesAddUp", {{50, 0, 3}, {0, 80, 4}, {52, 1, 2}}, 8, {{50, 0}, {-50, 0}, {0, 80}, {0, -80}}},
        DistinctCase{"OppositesAreOne", {{50, 0, 3}, {0, 80, 5}, {-49, 1, 3}}, 8,
                     {{50, 0}, {-50, 0}, {0, 80}, {0, -80}}},
        DistinctCase{"FarApartStayApart", {{50, 0, 3}, {60, 0, 2}}, 8, {{50, 0}, {-50, 0}, {60, 0}, {-60, 0}}},
        DistinctCase{"OnlyTheWeightiest", {{50, 0, 3}, {0, 80, 5}, {30, 30, 1}}, 1, {{0, 80}, {0, -80}}},
        DistinctCase{"AlikeByPlace", {{50, 0, 2}, {0, 80, 2}}, 8, {{0, 80}, {0, -80}, {50, 0}, {-50, 0}}},
        DistinctCase{"None", {}, 8, {}}),
    [](const ::testing::TestParamInfo<DistinctCase>& info) { return std::string(info.param.name); });

// A short look-alike a pair was taken on is settled by leaving out the smaller side of
// it, whichever way the shift was found; other ambiguities all stand.
TEST(SmallestForDoubts, LeavesOutOnlyTheSmallerSideOfADoubt)
{
    auto part = [](std::vector<int> moved, float row, float col) {
        Ambiguity a;
        a.moved = std::move(moved), a.row = row, a.col = col;
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Ambiguity> found;
        std::vector<SuspectShift> doubts;
        std::vector<std::vector<int>> kept;
    };
    const Case cases[] = {
        {"both sides of a doubt", {part({0}, 4, -12), part({2, 3}, -4, 12)}, {{4, -12, 1}}, {{0}}},
        {"the smaller found second", {part({2, 3}, 4, -12), part({0}, -4, 12)}, {{-3, 11, 1}}, {{0}}},
        {"a period is not a doubt", {part({0}, 0, 300), part({1, 2}, 0, -300)}, {{4, -12, 1}}, {{0}, {1, 2}}},
        {"two doubts, one part each",
         {part({0}, 4, -12), part({1, 2}, -4, 12), part({3}, 20, 0), part({4, 5}, -20, 0)},
         {{4, -12, 1}, {20, 0, 1}},
         {{0}, {3}}},
        {"no doubts", {part({0}, 4, -12), part({2, 3}, -4, 12)}, {}, {{0}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> kept;
        for (const Ambiguity& a : SmallestForDoubts(c.found, c.doubts))
            kept.push_back(a.moved);
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
