// The pixel-check level marks where a scan's own gain may have cut a band off - a value
// at a light or dark end of any band in a pixel's block - and the pyramid spreads the
// marks to the neighbours a smoothed, interpolated value reads, halving them with the
// pixels.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ScanGray.h"

namespace {

constexpr int kRows = 40, kCols = 48, kBands = 3;

struct Cut {
    int row, col, band;
    float value;
};

std::vector<float> MidGrayScan(const std::vector<Cut>& cuts)
{
    std::vector<float> pixels(static_cast<std::size_t>(kRows) * kCols * kBands, 128.0f);
    for (const Cut& cut : cuts)
        pixels[(static_cast<std::size_t>(cut.row) * kCols + cut.col) * kBands + cut.band] = cut.value;
    return pixels;
}

std::set<std::pair<int, int>> Marked(const GrayScan& level)
{
    std::set<std::pair<int, int>> marked;
    for (int r = 0; r < level.rows; ++r)
        for (int c = 0; c < level.cols; ++c)
            if (level.Clipped(r, c))
                marked.insert({r, c});
    return marked;
}

TEST(ScanGrayTest, MarksThePixelsWhoseBlockTakesInACutOffBand)
{
    const std::vector<Cut> cuts{{10, 13, 1, 252.0f}, {25, 30, 2, 3.0f}, {5, 5, 0, 249.0f}, {33, 40, 1, 6.0f}};
    const std::vector<float> scan = MidGrayScan(cuts);
    struct Case {
        int block;
        std::set<std::pair<int, int>> marked;
    } cases[] = {{1, {{10, 13}, {25, 30}}}, {2, {{5, 6}, {12, 15}}}, {4, {{2, 3}, {6, 7}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        GrayScan kept;
        ShapeGrayScan(kept, kRows, kCols, 1.0f, c.block);
        CScanGray gray;
        gray.Begin(kRows, kCols, kBands, &kept, c.block);
        for (int r = 0; r < kRows; ++r)
            gray.AddRow(scan.data() + static_cast<std::size_t>(r) * kCols * kBands);
        EXPECT_EQ(Marked(kept), c.marked);
    }
}

TEST(ScanGrayTest, ThePyramidSpreadsTheMarksAndHalvesThem)
{
    GrayPyramid pyramid(1);
    ShapeGrayScan(pyramid[0], kRows, kCols, 1.0f, 1);
    pyramid[0].MarkClipped(10, 13);
    pyramid[0].MarkClipped(0, 47);
    BuildGrayPyramid(pyramid);
    ASSERT_GE(pyramid.size(), 2u);
    std::set<std::pair<int, int>> spread;
    for (int r = 8; r <= 12; ++r)
        for (int c = 11; c <= 15; ++c)
            spread.insert({r, c});
    for (int r = 0; r <= 2; ++r)
        for (int c = 45; c <= 47; ++c)
            spread.insert({r, c});
    EXPECT_EQ(Marked(pyramid[0]), spread);
    std::set<std::pair<int, int>> halved;
    for (const auto& [r, c] : spread)
        halved.insert({r / 2, c / 2});
    EXPECT_EQ(Marked(pyramid[1]), halved);
}

}  // namespace
