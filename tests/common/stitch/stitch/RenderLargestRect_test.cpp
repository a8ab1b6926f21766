#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render.h"

namespace {

// Rows of '#' (covered) and '.' (not covered).
ZMR::CImage<int> Mask(const std::vector<std::string>& rows)
{
    ZMR::CImage<int> mask(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), 1);
    for (int r = 0; r < mask.nRows(); ++r)
        for (int c = 0; c < mask.nCols(); ++c)
            mask(r, c, 0) = rows[r][c] == '#' ? 1 : 0;
    return mask;
}

ZMR::CImage<int> Full(int rows, int cols)
{
    return Mask(std::vector<std::string>(rows, std::string(cols, '#')));
}

std::vector<int> Rect(const CZMRArray<int>& rect)
{
    return {rect[0], rect[1], rect[2], rect[3]};
}

struct RectCase {
    const char* name;
    ZMR::CImage<int> mask;
    std::vector<int> expected;
};

TEST(RenderLargestRect, Table)
{
    const RectCase cases[] = {
        {"full 10 x 10", Full(10, 10), {0, 0, 9, 9}},
        // The hole at (2, 2) leaves two 4 x 2 areas; the later candidate (larger
        // left column) wins the tie.
        {"one hole in the middle",
         Mask({"#####",
               "#####",
               "##.##",
               "#####",
               "#####"}),
         {0, 2, 4, 4}},
        // An L: the tall left arm (area 4 as counted) loses to the wide bottom arm (7).
        {"L shape",
         Mask({"##......",
               "##......",
               "##......",
               "########",
               "########"}),
         {3, 0, 4, 7}},
        {"nothing covered", Mask({"....", "....", "...."}), {1, 2, 2, 3}},
    };
    CRender render;
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rect(render.FindLargestRect(c.mask)), c.expected);
    }
}

// Whatever the coverage, the rectangle's pixels after its first row and column are
// all covered, and for a shape whose columns have no gaps the first ones are too.
TEST(RenderLargestRect, LShapedCoverageCropsToCoveredPixels)
{
    const ZMR::CImage<int> mask = Mask({"....######",
                                        "....######",
                                        "..########",
                                        "##########",
                                        "######....",
                                        "######....",
                                        "######...."});
    CRender render;
    const std::vector<int> rect = Rect(render.FindLargestRect(mask));
    for (int r = rect[0]; r <= rect[2]; ++r)
        for (int c = rect[1]; c <= rect[3]; ++c)
            EXPECT_EQ(mask(r, c, 0), 1) << r << "," << c;
    EXPECT_GE((rect[2] - rect[0]) * (rect[3] - rect[1]), 5);
}

}  // namespace

#include "RenderCrop.h"

namespace {

TEST(RenderCropMask, HalvedUntilBothSidesAreBelow1024)
{
    struct Case {
        int rows, cols;
        int factor, reducedRows, reducedCols;
    } cases[] = {
        {3000, 4000, 4, 750, 1000},
        {1023, 1023, 1, 1023, 1023},
        {1024, 10, 2, 512, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        ZMR::CImage<int> mask(c.rows, c.cols, 1);
        mask = 1;
        EXPECT_EQ(ReduceCropMask(mask), c.factor);
        EXPECT_EQ(mask.nRows(), c.reducedRows);
        EXPECT_EQ(mask.nCols(), c.reducedCols);
        EXPECT_EQ(mask(0, 0, 0), 1);
    }
    // Halving truncates: a covered pixel next to an uncovered one drops out.
    ZMR::CImage<int> mask(1024, 8, 1);
    mask = 1;
    mask(2, 2, 0) = 0;
    ReduceCropMask(mask);
    EXPECT_EQ(mask(1, 1, 0), 0);
    EXPECT_EQ(mask(3, 1, 0), 1);
}

TEST(RenderBlocks, OutputIsCutRowByRow)
{
    const std::vector<CZMRArray<int>> blocks = OutputBlocks(3000, 5000, 2048);
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(Rect(blocks[0]), (std::vector<int>{0, 0, 2047, 2047}));
    EXPECT_EQ(Rect(blocks[2]), (std::vector<int>{0, 4096, 2047, 4999}));
    EXPECT_EQ(Rect(blocks[3]), (std::vector<int>{2048, 0, 2999, 2047}));
    EXPECT_EQ(Rect(blocks[5]), (std::vector<int>{2048, 4096, 2999, 4999}));
    EXPECT_EQ(OutputBlocks(2048, 2048, 2048).size(), 1u);
    EXPECT_EQ(OutputBlocks(1, 5, 2).size(), 3u);
}

}  // namespace
