#pragma once
// Antialiased painting on float colour pictures (0..255, three bands): each shape
// covers a pixel by the fraction of it that lies inside, so edges look scanned,
// not stair-stepped.

#include "Image.h"

namespace scangen {

struct Rgb {
    float r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, float t);
Rgb Scale(const Rgb& colour, float factor);

// Mixes `colour` into one pixel with weight alpha; pixels outside are skipped.
void Blend(ZMR::CImage<float>& picture, int row, int col, const Rgb& colour, float alpha);

// A convex polygon given by its corners (row, column) in either turning order.
void FillConvexPolygon(ZMR::CImage<float>& picture, const float (*corners)[2], int count,
                       const Rgb& colour, float alpha = 1.0f);

void FillRect(ZMR::CImage<float>& picture, float top, float left, float bottom, float right,
              const Rgb& colour, float alpha = 1.0f);

// A disc lit from the top left: `shade` 0 is flat, 1 strongly rounded.
void FillDisc(ZMR::CImage<float>& picture, float centreRow, float centreCol, float radius,
              const Rgb& colour, float shade = 0.0f, float alpha = 1.0f);

}  // namespace scangen
