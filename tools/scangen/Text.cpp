/*
 * Draws text glyph by glyph from the bitmap font, anti-aliased by exact area coverage. Each glyph
 * from GlyphRows is kGlyphHeight rows of kGlyphWidth cells, with '#' marking ink, and a cell
 * measures `cell` pixels on a side. DrawGlyph sums, for every pixel the glyph can reach, the area
 * each inked cell covers and blends the colour with that sum as alpha. DrawText steps each
 * character kGlyphAdvance cells to the right, and TextWidth gives the span from the first glyph's
 * left edge to the last glyph's right edge.
 */
#include "Text.h"

#include <algorithm>
#include <cmath>

#include "BitmapFont.h"

namespace scangen {

namespace {
// Length of the overlap of [a0, a1) and [b0, b1).
float Overlap(float a0, float a1, float b0, float b1)
{
    // Zero when the intervals are disjoint; for example, Overlap(0, 1, 0.5, 3) is 0.5.
    return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0));
}

void DrawGlyph(ZMR::CImage<float>& picture, const char* const* rows, float top, float left, float cell,
               const Rgb& colour)
{
    // A pixel (r, c) is the unit square centred on (r, c).
    const int r0 = std::max(0, static_cast<int>(std::floor(top + 0.5f)));
    const int r1 = std::min(picture.nRows() - 1, static_cast<int>(std::ceil(top + kGlyphHeight * cell - 0.5f)));
    const int c0 = std::max(0, static_cast<int>(std::floor(left + 0.5f)));
    const int c1 = std::min(picture.nCols() - 1, static_cast<int>(std::ceil(left + kGlyphWidth * cell - 0.5f)));
    for (int r = r0; r <= r1; ++r) {
        // Only glyph rows whose cells meet the pixel's span [r - 0.5, r + 0.5) are visited; with
        // top 0, cell 2 and r 3, the span [2.5, 3.5) gives g0 = g1 = 1.
        const int g0 = std::max(0, static_cast<int>(std::floor((r - 0.5f - top) / cell)));
        const int g1 = std::min(kGlyphHeight - 1, static_cast<int>(std::floor((r + 0.5f - top) / cell)));
        for (int c = c0; c <= c1; ++c) {
            const int h0 = std::max(0, static_cast<int>(std::floor((c - 0.5f - left) / cell)));
            const int h1 = std::min(kGlyphWidth - 1, static_cast<int>(std::floor((c + 0.5f - left) / cell)));
            float covered = 0.0f;
            for (int gr = g0; gr <= g1; ++gr) {
                const float rowShare = Overlap(r - 0.5f, r + 0.5f, top + gr * cell, top + (gr + 1) * cell);
                for (int gc = h0; gc <= h1; ++gc)
                    if (rows[gr][gc] == '#')
                        covered += rowShare * Overlap(c - 0.5f, c + 0.5f, left + gc * cell, left + (gc + 1) * cell);
            }
            // Coverage from abutting cells should sum to at most 1; the clamp keeps rounding from
            // pushing alpha past it.
            Blend(picture, r, c, colour, std::min(1.0f, covered));
        }
    }
}
}  // namespace

void DrawText(ZMR::CImage<float>& picture, const std::string& text, float top, float left, float cell,
              const Rgb& colour)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* const* rows = GlyphRows(text[i]);
        // A character with no glyph still advances the position, leaving a blank of one advance.
        if (rows != nullptr)
            DrawGlyph(picture, rows, top, left + static_cast<float>(i) * kGlyphAdvance * cell, cell, colour);
    }
}

float TextWidth(const std::string& text, float cell)
{
    if (text.empty())
        return 0.0f;
    // Sums n advances, then removes the gap after the last glyph; three characters span (2 *
    // kGlyphAdvance + kGlyphWidth) * cell.
    return (static_cast<float>(text.size()) * kGlyphAdvance - (kGlyphAdvance - kGlyphWidth)) * cell;
}

}  // namespace scangen
