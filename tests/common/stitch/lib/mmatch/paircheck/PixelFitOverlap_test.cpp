// The pixels a pair's fit visits: every pixel of k that the similarity carries into
// the sampled part of l (moved up to the reach either way) is among them, with the
// pixels of l it reads, and little more, whatever the turn, scale and levels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "PixelFitOverlap.h"

namespace {

GrayScan Level(int rows, int cols, float toFull, float offset)
{
    GrayScan level;
    level.rows = rows, level.cols = cols, level.toFull = toFull, level.offset = offset;
    return level;
}

struct SpanCase {
    const char* name;
    float turnDegrees, scale, shiftRow, shiftCol;  // shift: of k's centre, in full-size pixels
    float lToFull, lOffset;                        // l's level (k's is 2 full-size pixels apart)
    float reach;
    float mostVisitedShare;  // of k's pixels
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class OverlapRowsTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(OverlapRowsTest, VisitsEveryPixelThatFallsInL)
{
    const SpanCase& c = GetParam();
    const GrayScan k = Level(120, 40, 2.0f, 0.5f);
    const GrayScan l = Level(static_cast<int>(240 / c.lToFull), static_cast<int>(80 / c.lToFull), c.lToFull, c.lOffset);
    CentredSimilarity s{};
    const float t = c.turnDegrees * 3.14159265f / 180.0f;
    s.a = c.scale * std::cos(t), s.b = c.scale * std::sin(t);
    s.r0 = k.Full(0.5f * (k.rows - 1)), s.c0 = k.Full(0.5f * (k.cols - 1));
    s.shiftRow = s.r0 + c.shiftRow, s.shiftCol = s.c0 + c.shiftCol;
    OverlapRows rows;
    rows.Find(s, k, l, c.reach);

    const int reach = static_cast<int>(c.reach);
    int inL = 0, visited = 0;
    for (int i = 3; i + 3 < k.rows; ++i) {
        int first = 0, last = -1;
        const bool any = rows.Columns(i, first, last);
        visited += any ? last - first + 1 : 0;
        for (int j = 3; j + 3 < k.cols; ++j) {
            float r2, c2;
            s.Map(k.Full(static_cast<float>(i)), k.Full(static_cast<float>(j)), r2, c2);
            const float lr = l.Local(r2), lc = l.Local(c2);
            bool read = false;
            for (int dr = -reach; dr <= reach; ++dr)
                for (int dc = -reach; dc <= reach; ++dc) {
                    const float row = lr + static_cast<float>(dr), col = lc + static_cast<float>(dc);
                    if (!(row >= 3.0f && col >= 3.0f && row <= l.rows - 4.0f && col <= l.cols - 4.0f))
                        continue;
                    read = true;
                    const int r = static_cast<int>(row), cc = static_cast<int>(col);
                    ASSERT_TRUE(rows.lTop <= r - 1 && r + 2 <= rows.lBottom && rows.lLeft <= cc - 1 && cc + 2 <= rows.lRight)
                        << "l's (" << row << ", " << col << ") from k's " << i << ", " << j;
                }
            if (!read)
                continue;
            ++inL;
            ASSERT_TRUE(any && first <= j && j <= last) << "k's " << i << ", " << j;
            ASSERT_TRUE(rows.kTop <= i && i <= rows.kBottom && rows.kLeft <= j && j <= rows.kRight);
        }
    }
    EXPECT_GT(inL, 0);
    EXPECT_LE(visited, static_cast<int>(c.mostVisitedShare * (k.rows - 6) * (k.cols - 6)));
}

INSTANTIATE_TEST_SUITE_P(
    Similarities, OverlapRowsTest,
    ::testing::Values(
        // k's right third on l's left third, as side-by-side strips meet.
        SpanCase{"SideBySide", 0.0f, 1.0f, 0.0f, -52.0f, 2.0f, 0.5f, 0.0f, 0.45f},
        SpanCase{"SideBySideSearched", 0.0f, 1.0f, 0.0f, -52.0f, 2.0f, 0.5f, 12.0f, 0.95f},
        SpanCase{"TurnedAndScaled", 3.0f, 1.03f, 30.0f, -50.0f, 2.0f, 0.5f, 0.0f, 0.55f},
        SpanCase{"OnACoarserLevelOfL", -2.0f, 0.98f, -40.0f, 45.0f, 4.0f, 1.5f, 0.0f, 0.6f},
        // A quarter turn: a row of k runs down a column of l, and its columns are fixed.
        SpanCase{"QuarterTurn", 90.0f, 1.0f, 0.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0.45f},
        SpanCase{"HalfTurn", 180.0f, 1.0f, 170.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0.35f},
        SpanCase{"MuchSmallerInL", 10.0f, 0.05f, 0.0f, 0.0f, 2.0f, 0.5f, 0.0f, 1.0f},
        SpanCase{"MuchLargerInL", 0.0f, 20.0f, 0.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0.05f}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(OverlapRowsTest, NothingWhereTheSimilarityIsNotFinite)
{
    const GrayScan k = Level(60, 60, 1.0f, 0.0f), l = Level(60, 60, 1.0f, 0.0f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CentredSimilarity s{1.0f, 0.0f, 30.0f, 30.0f, 30.0f, 30.0f};
        s.b = bad;
        OverlapRows rows;
        rows.Find(s, k, l, 0.0f);
        EXPECT_TRUE(rows.Empty());
        int first, last;
        EXPECT_FALSE(rows.Columns(30, first, last));
    }
}

TEST(OverlapRowsTest, NothingWhereKFallsBesideL)
{
    const GrayScan k = Level(60, 60, 1.0f, 0.0f), l = Level(60, 60, 1.0f, 0.0f);
    const CentredSimilarity s{1.0f, 0.0f, 30.0f, 30.0f + 70.0f, 30.0f, 30.0f};
    OverlapRows rows;
    rows.Find(s, k, l, 0.0f);
    EXPECT_TRUE(rows.Empty());
}

}  // namespace
