#pragma once
// The project's own small bitmap font: 5 x 9 cells (capitals and digits 7 high,
// descenders below), enough to print a page of text.

namespace scangen {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;
constexpr int kGlyphAdvance = 6;  // one blank column between letters

// The character's kGlyphHeight rows of kGlyphWidth cells, '#' for ink; null for
// a character the font lacks (it prints as a blank).
const char* const* GlyphRows(char character);

}  // namespace scangen
