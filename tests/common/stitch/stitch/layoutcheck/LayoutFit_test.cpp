// The joint fit on patch correspondences: a scan set off its place is brought back
// whatever way it was off, far-off patches do not pull it, a scan held or pinned by
// nothing stays; how far an overlap's patches leave it free to slide.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LayoutFit.h"

namespace {

constexpr float kRows = 400, kCols = 600;
constexpr float kDegree = 3.14159265f / 180.0f;

ScanPlacement Turned(float degrees, float scale, float row, float col)
{
    return {scale * std::cos(degrees * kDegree), scale * std::sin(degrees * kDegree), row, col};
}

// Patches of A on an n x m grid over rows [top, bottom] and columns [left, right] of A,
// each held by B where the true placements lay it, of the given covariance.
OverlapPatches Grid(int a, int b, const std::vector<ScanPlacement>& truth, float top, float bottom, float left,
                    float right, int n, int m, float rowRow, float colCol)
{
    OverlapPatches overlap;
    overlap.a = a, overlap.b = b;
    const ScanPlacement aOntoB = PairMap(truth[a], truth[b]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            PatchPair p;
            p.rowA = n > 1 ? top + (bottom - top) * i / (n - 1) : top;
            p.colA = m > 1 ? left + (right - left) * j / (m - 1) : left;
            aOntoB.Map(p.rowA, p.colA, p.rowB, p.colB);
            p.rowRow = rowRow, p.colCol = colCol;
            p.agreement = 0.9f;
            overlap.found.push_back(p);
        }
    return overlap;
}

// How far apart (plane pixels) two placements lay a scan's corners, at worst.
float WorstApart(const ScanPlacement& x, const ScanPlacement& y)
{
    float worst = 0;
    for (float r : {0.0f, kRows - 1})
        for (float c : {0.0f, kCols - 1}) {
            float r1, c1, r2, c2;
            x.Map(r, c, r1, c1);
            y.Map(r, c, r2, c2);
            worst = std::max(worst, std::hypot(r1 - r2, c1 - c2));
        }
    return worst;
}

// Three scans in a row, the last of another scale, each overlapping the next over a
// quarter of its width; a fourth far off that overlaps none.
class LayoutFitScene {
protected:
    std::vector<ScanPlacement> truth{Turned(0, 1, 0, 0), Turned(2, 1, 10, 450), Turned(-1, 1.02f, 5, 900),
                                     Turned(0, 1, 3000, 3000)};
    std::vector<ScanFrame> frames = std::vector<ScanFrame>(4, ScanFrame{(kRows - 1) / 2, (kCols - 1) / 2, kCols});

    std::vector<OverlapPatches> Overlaps() const
    {
        return {Grid(0, 1, truth, 20, 380, 470, 590, 6, 4, 0.01f, 0.01f),
                Grid(1, 2, truth, 20, 380, 470, 590, 6, 4, 0.01f, 0.01f)};
    }
};

// A placement turned and scaled about its scan's centre on the plane, then moved.
ScanPlacement Disturbed(const ScanPlacement& p, float degrees, float scale, float dRow, float dCol)
{
    float r, c;
    p.Map((kRows - 1) / 2, (kCols - 1) / 2, r, c);
    ScanPlacement about = Turned(degrees, scale, 0, 0);
    float r2, c2;
    about.Map(r, c, r2, c2);
    about.row = r - r2 + dRow, about.col = c - c2 + dCol;
    return p.Then(about);
}

struct Disturbance {
    const char* name;
    int scan;
    float degrees, scale, dRow, dCol;
};

void PrintTo(const Disturbance& d, std::ostream* os) { *os << d.name; }

class FitLayoutTest : public LayoutFitScene, public ::testing::TestWithParam<Disturbance> {
protected:
    std::vector<ScanPlacement> Start() const
    {
        const Disturbance& d = GetParam();
        std::vector<ScanPlacement> start = truth;
        start[d.scan] = Disturbed(start[d.scan], d.degrees, d.scale, d.dRow, d.dCol);
        return start;
    }
    void ExpectBack(const std::vector<ScanPlacement>& fitted) const
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(WorstApart(fitted[i], truth[i]), 0.05f) << "scan " << i;
    }
};

TEST_P(FitLayoutTest, BringsTheScanBack)
{
    std::vector<ScanPlacement> placements = Start();
    ASSERT_TRUE(FitLayout(placements, frames, {false, true, true, false}, Overlaps()));
    ExpectBack(placements);
}

TEST_P(FitLayoutTest, FarOffPatchesDoNotPullIt)
{
    std::vector<OverlapPatches> overlaps = Overlaps();
    // A few of each overlap's patches held by B well away from the truth.
    for (OverlapPatches& o : overlaps)
        for (std::size_t i = 0; i < o.found.size(); i += 7) {
            o.found[i].rowB += 12.0f + static_cast<float>(i);
            o.found[i].colB -= 9.0f;
        }
    std::vector<ScanPlacement> placements = Start();
    ASSERT_TRUE(FitLayout(placements, frames, {false, true, true, false}, overlaps));
    ExpectBack(placements);
}

TEST_P(FitLayoutTest, ScansNotMovedAndScansPinnedByNothingStay)
{
    std::vector<ScanPlacement> placements = Start();
    placements[3] = Disturbed(placements[3], 1, 1.01f, 2, -3);
    const std::vector<ScanPlacement> start = placements;
    // Scan 1 held where it starts; scan 3 free, but no patch touches it.
    ASSERT_TRUE(FitLayout(placements, frames, {false, false, true, true}, Overlaps()));
    EXPECT_EQ(WorstApart(placements[1], start[1]), 0.0f);
    EXPECT_LT(WorstApart(placements[3], start[3]), 1e-3f);
    // Scan 2 is fitted onto scan 1 where it is held.
    EXPECT_LT(WorstApart(PairMap(placements[2], placements[1]), PairMap(truth[2], truth[1])), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, FitLayoutTest,
    ::testing::Values(Disturbance{"Shifted", 1, 0, 1, 3.0f, -2.0f}, Disturbance{"Turned", 2, 0.5f, 1, 0, 0},
                      Disturbance{"Scaled", 2, 0, 1.01f, 0, 0},
                      Disturbance{"AllAtOnce", 2, -0.4f, 0.99f, -2.5f, 1.5f}),
    [](const ::testing::TestParamInfo<Disturbance>& info) { return std::string(info.param.name); });

// Misfits measured in a patch's own spread, turned and scaled onto the plane with A.
struct MisfitCase {
    const char* name;
    ScanPlacement a;
    float offRow, offCol;  // on the plane
    float rowRow, colCol;  // A's pixels squared
    float pixels, errors;
};

void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }

class MisfitTest : public ::testing::TestWithParam<MisfitCase> {};

TEST_P(MisfitTest, InThePatchsOwnSpread)
{
    const MisfitCase& c = GetParam();
    PatchPair p;
    p.rowA = 30, p.colA = 70;
    p.rowRow = c.rowRow, p.colCol = c.colCol;
    c.a.Map(p.rowA, p.colA, p.rowB, p.colB);
    p.rowB -= c.offRow, p.colB -= c.offCol;
    const PatchMisfit misfit = MisfitOf(p, c.a, ScanPlacement());
    EXPECT_NEAR(misfit.pixels, c.pixels, 1e-3f);
    EXPECT_NEAR(misfit.errors, c.errors, 0.01f * c.errors);
}

// A patch loose along A's rows (variance 1) and tight across (0.01, plus the least
// spread's 0.0025).
INSTANTIATE_TEST_SUITE_P(
    Patches, MisfitTest,
    ::testing::Values(MisfitCase{"AlongTheLooseWay", Turned(0, 1, 5, 5), 1, 0, 1, 0.01f, 1, 1 / std::sqrt(1.0025f)},
                      MisfitCase{"AcrossTheTightWay", Turned(0, 1, 5, 5), 0, 1, 1, 0.01f, 1, 1 / std::sqrt(0.0125f)},
                      // A turned a quarter: its rows lie along the plane's columns.
                      MisfitCase{"TurnedAlongTheLooseWay", Turned(90, 1, 5, 5), 0, 1, 1, 0.01f, 1,
                                 1 / std::sqrt(1.0025f)},
                      MisfitCase{"TurnedAcrossTheTightWay", Turned(90, 1, 5, 5), 1, 0, 1, 0.01f, 1,
                                 1 / std::sqrt(0.0125f)},
                      // Twice as large on the plane: two plane pixels are one of A's.
                      MisfitCase{"ScaledTwice", Turned(30, 2, 5, 5), 2, 0, 1, 1, 1, 2 / std::sqrt(4 * 1.0025f)}),
    [](const ::testing::TestParamInfo<MisfitCase>& info) { return std::string(info.param.name); });

// How far an overlap's patches leave A free: patches along one edge, each pinned only
// across it, let A slide along the edge; patches pinned both ways pin it, spread or in
// a line.
struct LoosenessCase {
    const char* name;
    float top, bottom, left, right;
    int n, m;
    float rowRow, colCol;
    float least, most;  // -1 both: not pinned at all
};

void PrintTo(const LoosenessCase& c, std::ostream* os) { *os << c.name; }

class LoosenessTest : public ::testing::TestWithParam<LoosenessCase> {};

TEST_P(LoosenessTest, ShowsWhereTheOverlapCanSlide)
{
    const LoosenessCase& c = GetParam();
    const std::vector<ScanPlacement> truth{Turned(3, 1, 0, 0), Turned(-2, 1, 40, 200)};
    const OverlapPatches overlap = Grid(0, 1, truth, c.top, c.bottom, c.left, c.right, c.n, c.m, c.rowRow, c.colCol);
    const float looseness = OverlapLooseness(overlap, truth[0], truth[1], 3.0f);
    EXPECT_GE(looseness, c.least);
    EXPECT_LE(looseness, c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Overlaps, LoosenessTest,
    ::testing::Values(LoosenessCase{"SpreadAndPinned", 50, 350, 250, 550, 5, 5, 0.01f, 0.01f, 0.0f, 0.1f},
                      LoosenessCase{"InALineAndPinned", 200, 200, 250, 550, 1, 20, 0.01f, 0.01f, 0.0f, 0.1f},
                      LoosenessCase{"OneEdgeAcrossTheColumns", 200, 200, 250, 550, 1, 20, 0.01f, 25, 1.0f, 1e6f},
                      LoosenessCase{"OneEdgeDownTheRows", 50, 350, 400, 400, 20, 1, 25, 0.01f, 1.0f, 1e6f},
                      LoosenessCase{"TwoPatches", 50, 350, 400, 400, 2, 1, 0.01f, 0.01f, -1, -1}),
    [](const ::testing::TestParamInfo<LoosenessCase>& info) { return std::string(info.param.name); });

TEST(OverlapLooseness, OnlyPatchesThatAgreeCount)
{
    const std::vector<ScanPlacement> truth{Turned(0, 1, 0, 0), Turned(0, 1, 0, 450)};
    OverlapPatches overlap = Grid(0, 1, truth, 50, 350, 470, 590, 5, 3, 0.01f, 0.01f);
    const float pinned = OverlapLooseness(overlap, truth[0], truth[1], 3.0f);
    // Held one pixel off, every patch lies ten of its errors away.
    for (PatchPair& p : overlap.found)
        p.colB += 1.0f;
    EXPECT_EQ(OverlapLooseness(overlap, truth[0], truth[1], 3.0f), -1.0f);
    EXPECT_NEAR(OverlapLooseness(overlap, truth[0], truth[1], 20.0f), pinned, 1e-4f);
}

}  // namespace
