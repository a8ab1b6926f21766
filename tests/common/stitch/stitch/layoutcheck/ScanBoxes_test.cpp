// The boxes that spare the judgement its pixel work between scans far apart: wherever
// the layout lays patches of one scan inside another, however the two are turned,
// scaled or framed by their pyramids, their boxes meet; and scans well apart are told
// apart by their boxes alone.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OverlapMeasures.h"
#include "ScanBoxes.h"

namespace {

// A pyramid of `levels` levels over a full-size scan of rows x cols, the finest
// `toFull` full-size pixels a pixel; no pixels: only where patches lie is asked.
GrayPyramid Frame(int rows, int cols, float toFull, int levels)
{
    GrayPyramid pyramid;
    for (int level = 0; level < levels; ++level) {
        GrayScan scan;
        scan.toFull = toFull * static_cast<float>(1 << level);
        scan.offset = 0.5f * (scan.toFull - 1.0f);
        scan.rows = static_cast<int>(static_cast<float>(rows) / scan.toFull);
        scan.cols = static_cast<int>(static_cast<float>(cols) / scan.toFull);
        pyramid.push_back(scan);
    }
    return pyramid;
}

ScanPlacement Turned(float degrees, float scale, float row, float col)
{
    const float turn = degrees * 3.14159265f / 180.0f;
    return {scale * std::cos(turn), scale * std::sin(turn), row, col};
}

struct BoxCase {
    const char* name;
    float degrees, scale;  // of the second scan's placement
    float toFullA, toFullB;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class PlacedBoxesTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(PlacedBoxesTest, ScansThatLayPatchesOverEachOtherHaveMeetingBoxes)
{
    const BoxCase& c = GetParam();
    const std::vector<GrayPyramid> grays{Frame(600, 900, c.toFullA, 4), Frame(1000, 700, c.toFullB, 3)};
    int apart = 0, laid = 0;
    // The second scan slid over the first and past each of its edges.
    for (float row = -1800.0f; row <= 1800.0f; row += 37.0f)
        for (float col = -1800.0f; col <= 1800.0f; col += 41.0f) {
            LayoutScene scene{grays, {0, 1}, {Turned(0, 1, 0, 0), Turned(c.degrees, c.scale, row, col)},
                              std::vector<ScanFrame>(2), 4};
            const std::vector<PlaneBox> boxes = PlacedBoxes(scene);
            const bool meet = MeetingBoxes(boxes, scene.scans)[0] == std::vector<int>{1};
            EXPECT_EQ(MeetingBoxes(boxes, scene.scans)[1] == std::vector<int>{0}, meet);
            for (const auto& pair : {std::make_pair(0, 1), std::make_pair(1, 0)})
                if (LaysOver(grays[pair.first], grays[pair.second], scene.Pose(pair.first, pair.second))) {
                    ++laid;
                    EXPECT_TRUE(meet) << "at " << row << ", " << col;
                }
            apart += meet ? 0 : 1;
        }
    EXPECT_GT(laid, 100);
    EXPECT_GT(apart, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PlacedBoxesTest,
    ::testing::Values(BoxCase{"Straight", 0, 1, 1, 1}, BoxCase{"TurnedALittle", 3, 1, 2, 2},
                      BoxCase{"QuarterTurned", 90, 1, 1, 2}, BoxCase{"UpsideDown", 180, 1, 2, 1},
                      BoxCase{"TurnedAndSmaller", 237, 0.5f, 1, 3}, BoxCase{"Larger", -20, 2, 3, 1}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A shift moves the first scan's box: scans apart at the layout meet a shift away.
TEST(MeetingBoxes, AShiftMovesTheFirstScansBox)
{
    const std::vector<GrayPyramid> grays{Frame(300, 400, 1, 2), Frame(300, 400, 1, 2), Frame(300, 400, 1, 2)};
    LayoutScene scene{grays,
                      {0, 1, 2},
                      {Turned(0, 1, 0, 0), Turned(0, 1, 0, 1000), Turned(0, 1, 280, 0)},
                      std::vector<ScanFrame>(3),
                      2};
    const std::vector<PlaneBox> boxes = PlacedBoxes(scene);
    EXPECT_EQ(MeetingBoxes(boxes, scene.scans), (std::vector<std::vector<int>>{{2}, {}, {0}}));
    EXPECT_EQ(MeetingBoxes(boxes, scene.scans, 0.0f, 900.0f), (std::vector<std::vector<int>>{{1}, {}, {1}}));
}

}  // namespace
