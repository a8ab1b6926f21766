#pragma once
// Debug drawing into colour images: marks at sub-pixel positions, and lines,
// crosses, circles and interest points made of marks. Positions are
// (x, y) = (row, column); marks and lines outside the image are clipped.

#include "Array.h"
#include "Image.h"
#include "Matrix.h"

namespace NGraphics {

// Blends colour through the mark with the mark's top-left at (r0, c0).
template <class T>
void DrawMark0(ZMR::CImage<T>& im, int r0, int c0, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark);

// out = the mark moved down by fr and right by fc (fractions 0..1), bilinear.
void ShiftBilinear(ZMR::CImage<float>& out, const ZMR::CImage<float>& mark, float fr, float fc);

// The mark centred at (x, y).
template <class T>
void DrawMark(ZMR::CImage<T>& im, float x, float y, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark);
// c1 through m2, then c2 through m1 on top.
template <class T>
void DrawMark2(ZMR::CImage<T>& im, float x, float y, const CZMRArray<float>& c1, const ZMR::CImage<float>& m1,
               const CZMRArray<float>& c2, const ZMR::CImage<float>& m2);

// Marks one pixel apart from (x0, y0), and one at (x1, y1).
template <class T>
void DrawLine(ZMR::CImage<T>& im, float x0, float y0, float x1, float y1, const CZMRArray<float>& colour,
              const ZMR::CImage<float>& mark);
// col1 through mark2, then col2 through mark1.
template <class T>
void DrawLine2(ZMR::CImage<T>& im, float x0, float y0, float x1, float y1);

// The two diagonals of the square of half-size s around (x, y).
template <class T>
void DrawCross(ZMR::CImage<T>& im, float x, float y, float s, const CZMRArray<float>& colour,
               const ZMR::CImage<float>& mark);

// ceil(2 pi r) marks around the circle.
template <class T>
void DrawCircle(ZMR::CImage<T>& im, float x, float y, float r, const CZMRArray<float>& colour,
                const ZMR::CImage<float>& mark);
template <class T>
void DrawCircle2(ZMR::CImage<T>& im, float x, float y, float r);

// One symbol per column of P: rows (row, column[, orientation], scale). With a
// scale and drawScale, a circle of that radius (and, with an orientation and
// drawOrientation, a line 1.3 scales long); otherwise a two-tone mark.
template <class T>
void DrawInterestPoints(ZMR::CImage<T>& im, const CMatrix<float>& P, bool drawScale, bool drawOrientation,
                        const ZMR::CImage<float>& m1, const ZMR::CImage<float>& m2);

}  // namespace NGraphics
