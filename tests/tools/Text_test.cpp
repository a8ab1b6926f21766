/*
 * Checks the bitmap font's glyph tables and how DrawText lays glyph cells onto a float image. The
 * image is sampled as im(row, column, channel), and each glyph cell covers a square of the given
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BitmapFont.h"
#include "Text.h"

using scangen::kGlyphHeight;
using scangen::kGlyphWidth;

TEST(BitmapFont, EveryPrintableGlyphIsWellFormed)
{
    int glyphs = 0;
    // The codes 32 to 126 are the printable ASCII range; a null table means the character has no
    // glyph.
    for (int ch = 32; ch < 127; ++ch) {
        const char* const* rows = scangen::GlyphRows(static_cast<char>(ch));
        if (rows == nullptr)
            continue;
        ++glyphs;
        int ink = 0;
        for (int r = 0; r < kGlyphHeight; ++r) {
            ASSERT_EQ(std::strlen(rows[r]), static_cast<std::size_t>(kGlyphWidth)) << static_cast<char>(ch);
            for (int c = 0; c < kGlyphWidth; ++c) {
                ASSERT_TRUE(rows[r][c] == '#' || rows[r][c] == '.') << static_cast<char>(ch);
                ink += rows[r][c] == '#';
            }
        }
        EXPECT_GT(ink, 0) << static_cast<char>(ch);
    }
    // At least both letter cases, the ten digits and eight more characters must have glyphs.
    EXPECT_GE(glyphs, 26 + 26 + 10 + 8);
    EXPECT_EQ(scangen::GlyphRows(' '), nullptr);
    EXPECT_EQ(scangen::GlyphRows('~'), nullptr);
}

TEST(Text, PixelAlignedTextInksExactlyTheGlyphCells)
{
    ZMR::CImage<float> im(kGlyphHeight + 2, 2 * scangen::kGlyphAdvance + 2, 3);
    // Placing the origin at 0.5 lines the cell edges up with pixel edges, so each 1.0 cell fills
    // exactly one pixel, starting at pixel (1, 1).
    scangen::DrawText(im, "Hg", 1.0f - 0.5f, 1.0f - 0.5f, 1.0f, {255, 255, 255});
    for (int k = 0; k < 2; ++k) {
        const char* const* rows = scangen::GlyphRows(k == 0 ? 'H' : 'g');
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int c = 0; c < kGlyphWidth; ++c)
                EXPECT_FLOAT_EQ(im(1 + r, 1 + k * scangen::kGlyphAdvance + c, 0), rows[r][c] == '#' ? 255.0f : 0.0f);
    }
    // The one-pixel border must stay unpainted.
    EXPECT_FLOAT_EQ(im(0, 0, 0), 0.0f);
}

TEST(Text, InkScalesWithTheCellAndSplitsAtHalfPixels)
{
    auto inked = [](float top, float left, float cell) {
        ZMR::CImage<float> im(40, 40, 3);
        scangen::DrawText(im, "I", top, left, cell, {255, 255, 255});
        double sum = 0.0;
        for (int i = 0; i < im.nData(); i += 3)
            sum += im[i] / 255.0;
        return sum;
    };
    // Each channel value over 255 gives the inked area in pixels, so an exact cell grid sums to
    // the number of '#' cells.
    const double cells = inked(2.5f, 2.5f, 1.0f);  // 'I' has 11 inked cells
    EXPECT_NEAR(cells, 11.0, 1e-4);
    // A 2.5 cell covers 2.5 by 2.5 = 6.25 pixels, so the ink grows to 11 times 6.25.
    EXPECT_NEAR(inked(2.5f, 2.5f, 2.5f), 11.0 * 6.25, 1e-3);
    // Moving down by half a pixel splits each cell's ink over two rows, but the total stays the
    // same.
    EXPECT_NEAR(inked(3.0f, 2.5f, 1.0f), 11.0, 1e-4);  // half-pixel shift keeps the ink
    EXPECT_FLOAT_EQ(scangen::TextWidth("", 2.0f), 0.0f);
    // The width of n glyphs is n advances minus one trailing column of cells, all scaled by the
    // cell size: (2 times kGlyphAdvance minus 1) times 2.0 for "ab".
    EXPECT_FLOAT_EQ(scangen::TextWidth("ab", 2.0f), (2 * scangen::kGlyphAdvance - 1) * 2.0f);
}
