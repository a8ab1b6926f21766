#pragma once
// Printing text in the project's bitmap font at any cell size, each pixel inked by
// the exact share of its area that the glyph cells cover.

#include <string>

#include "Image.h"
#include "Paint.h"

namespace scangen {

// `cell` is the size of one font cell in pixels; the text's top left is at (top, left).
void DrawText(ZMR::CImage<float>& picture, const std::string& text, float top, float left, float cell,
              const Rgb& colour);

float TextWidth(const std::string& text, float cell);

}  // namespace scangen
