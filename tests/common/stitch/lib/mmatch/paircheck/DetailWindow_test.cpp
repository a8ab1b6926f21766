// A window of a level's detail holds, bit for bit, what the whole level's detail holds
// at the same pixels, at the level's borders and after it has grown; its samples and
// their derivatives are those of the whole level's detail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DetailWindow.h"

namespace {

// Random bytes from a fixed seed make every run the same, and with no smooth structure any pixel
// taken from the wrong place changes the result.
GrayScan NoiseLevel(int rows, int cols, unsigned seed)
{
    GrayScan level;
    level.rows = rows, level.cols = cols;
    level.pixels.resize(static_cast<std::size_t>(rows) * cols);
    std::mt19937 random(seed);
    for (unsigned char& p : level.pixels)
        p = static_cast<unsigned char>(random() % 256);
    return level;
}

// The whole level's second differences, smoothed [1 2 1] across and then down, and
// their central differences: zero on the outer rows and columns where a step lacks a
// neighbour.
struct WholeDetail {
    int rows, cols;
    std::vector<float> value, dRow, dCol;

    explicit WholeDetail(const GrayScan& level) : rows(level.rows), cols(level.cols)
    {
        const std::size_t n = static_cast<std::size_t>(rows) * cols;
        // Zero-filled, so the rows and columns the loops skip stay zero through each pass.
        std::vector<float> lap(n, 0.0f), across(n, 0.0f);
        value.assign(n, 0.0f), dRow.assign(n, 0.0f), dCol.assign(n, 0.0f);
        const unsigned char* p = level.pixels.data();
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c) {
                const std::size_t i = At(r, c);
                // Four times the pixel minus its four neighbours; rows 0 and rows-1 and columns 0
                // and cols-1 stay zero.
                lap[i] = 4.0f * p[i] - p[i - 1] - p[i + 1] - p[i - cols] - p[i + cols];
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c)
                across[At(r, c)] = 0.25f * (lap[At(r, c - 1)] + 2.0f * lap[At(r, c)] + lap[At(r, c + 1)]);
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 0; c < cols; ++c)
                value[At(r, c)] = 0.25f * (across[At(r - 1, c)] + 2.0f * across[At(r, c)] + across[At(r + 1, c)]);
        for (int r = 1; r + 1 < rows; ++r)
            for (int c = 1; c + 1 < cols; ++c) {
                dRow[At(r, c)] = 0.5f * (value[At(r + 1, c)] - value[At(r - 1, c)]);
                dCol[At(r, c)] = 0.5f * (value[At(r, c + 1)] - value[At(r, c - 1)]);
            }
    }
    std::size_t At(int r, int c) const { return static_cast<std::size_t>(r) * cols + c; }
    // Reads (r, c) through (r + 1, c + 1) without bounds checks, so callers keep row and col at
    // least one cell inside; row 10.25, col 20.5 weighs the lower row by 0.25 and the right column
    // by 0.5.
    float Bilinear(const std::vector<float>& image, float row, float col) const
    {
        const int r = static_cast<int>(row), c = static_cast<int>(col);
        const float fr = row - static_cast<float>(r), fc = col - static_cast<float>(c);
        const float top = image[At(r, c)] + fc * (image[At(r, c + 1)] - image[At(r, c)]);
        const float bottom = image[At(r + 1, c)] + fc * (image[At(r + 1, c + 1)] - image[At(r + 1, c)]);
        return top + fr * (bottom - top);
    }
};

// Comparing bit patterns makes every check exact, with no tolerance, and tells +0 from -0.
std::uint32_t Bits(float v)
{
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v, "a float is 32 bits");
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

struct WindowCase {
    const char* name;
    int r0, r1, c0, c1;  // asked for, before the level's bounds
};

// Lets gtest print the case name in failure messages in place of raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class DetailWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DetailWindowTest, HoldsTheWholeLevelsValues)
{
    const WindowCase& c = GetParam();
    const GrayScan level = NoiseLevel(57, 83, 3);
    const WholeDetail whole(level);
    DetailWindow window;
    window.Attach(level);
    window.Cover(c.r0, c.r1, c.c0, c.c1);
    // Holds must accept the range as asked, even where it reaches past the level.
    ASSERT_TRUE(window.Holds(c.r0, c.r1, c.c0, c.c1));
    // Only the part of the asked range inside the 57 x 83 level is compared.
    for (int r = std::max(c.r0, 0); r <= std::min(c.r1, level.rows - 1); ++r)
        for (int col = std::max(c.c0, 0); col <= std::min(c.c1, level.cols - 1); ++col)
            ASSERT_EQ(Bits(window.Value(r, col)), Bits(whole.value[whole.At(r, col)])) << r << ", " << col;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DetailWindowTest,
    ::testing::Values(WindowCase{"Inside", 20, 30, 25, 50}, WindowCase{"TopLeftCorner", -5, 4, -3, 6},
                      WindowCase{"BottomRightCorner", 50, 70, 75, 90}, WindowCase{"WholeLevel", -10, 100, -10, 100},
                      WindowCase{"OneRow", 0, 0, 10, 60}, WindowCase{"OneColumn", 5, 50, 82, 82}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Of a blurred picture the window holds the gray values themselves, smoothed alike.
TEST(DetailWindowTest, GrayWindowHoldsTheLevelsSmoothedGray)
{
    const GrayScan level = NoiseLevel(40, 50, 5);
    DetailWindow window;
    // Gray asks for smoothed gray values in place of second differences.
    window.Attach(level, WindowSignal::Gray);
    window.Cover(0, level.rows - 1, 0, level.cols - 1);
    const auto gray = [&](int r, int c) { return static_cast<float>(level.pixels[r * level.cols + c]); };
    const auto across = [&](int r, int c) { return 0.25f * (gray(r, c - 1) + 2.0f * gray(r, c) + gray(r, c + 1)); };
    for (int r = 2; r + 2 < level.rows; ++r)
        for (int c = 2; c + 2 < level.cols; ++c) {
            const float smoothed = 0.25f * (across(r - 1, c) + 2.0f * across(r, c) + across(r + 1, c));
            ASSERT_EQ(Bits(window.Value(r, c)), Bits(smoothed)) << r << ", " << c;
        }
}

TEST(DetailWindowTest, GrownWindowStillHoldsTheWholeLevelsValues)
{
    const GrayScan level = NoiseLevel(400, 300, 5);
    const WholeDetail whole(level);
    DetailWindow window;
    window.Attach(level);
    window.Cover(200, 202, 150, 151);
    const std::size_t small = window.HeldPixels();
    // A 3 x 2 request must not build the whole 120000-pixel level; less than a tenth is allowed.
    EXPECT_LT(small, static_cast<std::size_t>(level.rows) * level.cols / 10);
    // Asked again for what it holds, it keeps what it has.
    window.Cover(198, 203, 148, 153);
    EXPECT_EQ(window.HeldPixels(), small);
    // Asked for more, it takes in both.
    window.Cover(380, 399, 0, 5);
    EXPECT_TRUE(window.Holds(200, 202, 150, 151));
    EXPECT_TRUE(window.Holds(380, 399, 0, 5));
    // Rows 200..399 and columns 0..151 span both requests, so the window must also hold the block
    // between them, bit for bit.
    for (int r = 200; r < level.rows; ++r)
        for (int c = 0; c <= 151; ++c)
            ASSERT_EQ(Bits(window.Value(r, c)), Bits(whole.value[whole.At(r, c)])) << r << ", " << c;
}

TEST(DetailWindowTest, SamplesAndDerivativesAreTheWholeLevels)
{
    const GrayScan level = NoiseLevel(64, 64, 9);
    const WholeDetail whole(level);
    DetailWindow window;
    window.Attach(level);
    std::mt19937 random(11);
    // Positions from 3 up to 60 keep the sample three pixels from every edge of the 64 x 64 level.
    std::uniform_real_distribution<float> at(3.0f, 60.0f);
    for (int i = 0; i < 200; ++i) {
        const float row = at(random), col = at(random);
        const int r = static_cast<int>(row), c = static_cast<int>(col);
        // Rows r-1..r+2 and columns c-1..c+2 are what the central differences at the four
        // surrounding cells read.
        window.Cover(r - 1, r + 2, c - 1, c + 2);
        float v, dr, dc;
        ASSERT_TRUE(window.Sample(row, col, v, dr, dc));
        const DetailWindow::Step rowStep = window.RowStep(row), columnStep = window.ColumnStep(col);
        ASSERT_TRUE(rowStep.inside && columnStep.inside);
        // Derivatives are the bilinear blend of the whole level's central differences at the four
        // cells, not the slope of the blended value.
        EXPECT_EQ(Bits(v), Bits(whole.Bilinear(whole.value, row, col)));
        // Precomputed steps must give the same value as Sample at that position.
        EXPECT_EQ(Bits(window.ValueAt(rowStep, columnStep)), Bits(v));
        EXPECT_EQ(Bits(dr), Bits(whole.Bilinear(whole.dRow, row, col)));
        EXPECT_EQ(Bits(dc), Bits(whole.Bilinear(whole.dCol, row, col)));
    }
}

TEST(DetailWindowTest, RefusesPositionsWithinThreePixelsOfTheEdge)
{
    const GrayScan level = NoiseLevel(40, 50, 1);
    DetailWindow window;
    window.Attach(level);
    window.Cover(0, 39, 0, 49);
    float v, dr, dc;
    // On a 40 x 50 level, rows 3..36 and columns 3..46 are accepted.
    EXPECT_TRUE(window.Sample(3.0f, 3.0f, v, dr, dc));
    EXPECT_TRUE(window.Sample(36.0f, 46.0f, v, dr, dc));
    EXPECT_FALSE(window.Sample(2.99f, 10.0f, v, dr, dc));
    EXPECT_FALSE(window.Sample(10.0f, 46.01f, v, dr, dc));
    EXPECT_TRUE(window.RowStep(36.0f).inside);
    // 36.5 is refused because its lower neighbour row 37 is within three pixels of row 39.
    EXPECT_FALSE(window.RowStep(36.5f).inside);
    EXPECT_FALSE(window.ColumnStep(2.5f).inside);
    // A NaN position is refused, not read.
    EXPECT_FALSE(window.ColumnStep(std::nanf("")).inside);
    EXPECT_FALSE(window.Sample(10.0f, std::nanf(""), v, dr, dc));
}

}  // namespace
