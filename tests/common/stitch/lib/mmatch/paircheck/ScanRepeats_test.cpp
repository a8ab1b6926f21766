// Where a scan repeats itself, read off keypoints that match others of their own scan.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ScanRepeats.h"

namespace {

struct Twins {
    CMatrix<float> points;
    CMatrix<int> self;
};

// count keypoints scattered over a scan, each of the first `repeating` with a twin
// `period` away (a little off, as keypoints are), found from one end or both; the
// rest with twins at random places.
Twins MakeTwins(int repeating, float periodRow, float periodCol, int strays, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(0, 1000), col(0, 2000), jitter(-1.5f, 1.5f);
    std::vector<float> rows, cols;
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < repeating; ++i) {
        const float r = row(random), c = col(random);
        rows.push_back(r), cols.push_back(c);
        rows.push_back(r + periodRow + jitter(random)), cols.push_back(c + periodCol + jitter(random));
        const int a = static_cast<int>(rows.size()) - 2, b = a + 1;
        // Each end finds the other, or only one of them does.
        pairs.push_back(i % 2 == 0 ? std::make_pair(a, b) : std::make_pair(b, a));
        if (i % 3 == 0)
            pairs.push_back({b, a});
    }
    for (int i = 0; i < strays; ++i) {
        rows.push_back(row(random)), cols.push_back(col(random));
        rows.push_back(row(random)), cols.push_back(col(random));
        pairs.push_back({static_cast<int>(rows.size()) - 2, static_cast<int>(rows.size()) - 1});
    }
    Twins t;
    t.points.Create(2, static_cast<int>(rows.size()));
    for (int i = 0; i < t.points.nCols(); ++i)
        t.points(0, i) = rows[i], t.points(1, i) = cols[i];
    t.self.Create(2, static_cast<int>(pairs.size()));
    for (int i = 0; i < t.self.nCols(); ++i)
        t.self(0, i) = pairs[i].first, t.self(1, i) = pairs[i].second;
    return t;
}

TEST(ScanRepeatsTest, FindsAPeriodAtAnyReachAmongChanceTwins)
{
    struct Case {
        const char* name;
        float row, col;
    } cases[] = {{"a form's height down the page", 820.0f, 3.0f},
                 {"a weave's step across", -2.0f, -37.0f},
                 {"diagonal", 300.0f, -450.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Twins t = MakeTwins(60, c.row, c.col, 200, 3);
        const ScanRepeats repeats = FindScanRepeats(t.points, t.self);
        ASSERT_FALSE(repeats.periods.empty());
        const RepeatPeriod& p = repeats.periods.front();
        // A period and its opposite are one; the one reported looks down the scan.
        const float sign = c.row < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(p.row, sign * c.row, 1.0f);
        EXPECT_NEAR(p.col, sign * c.col, 1.0f);
        EXPECT_GE(p.support, 60);
        // Its keypoints lie in its box.
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(p.Holds(t.points(0, i), t.points(1, i)));
        // None among the strays.
        EXPECT_EQ(repeats.periods.size(), 1u);
    }
}

TEST(ScanRepeatsTest, ChanceTwinsAndBrokenIndicesMakeNoPeriod)
{
    Twins t = MakeTwins(0, 0, 0, 300, 5);
    // Indices out of range are skipped, not read.
    t.self(0, 0) = -1, t.self(1, 1) = t.points.nCols();
    const ScanRepeats repeats = FindScanRepeats(t.points, t.self);
    EXPECT_TRUE(repeats.periods.empty());
    ASSERT_EQ(static_cast<int>(repeats.repeated.size()), t.points.nCols());
    EXPECT_EQ(repeats.repeated[0], 0);
    EXPECT_EQ(repeats.repeated[t.points.nCols() - 1], 1);
    EXPECT_TRUE(FindScanRepeats(t.points, CMatrix<int>()).periods.empty());
}

}  // namespace
