#pragma once
// The core of the debug drawings: a mark (one-band opacities 0..1) blended with a
// colour at sub-pixel positions, and lines, crosses and circles made of marks.
// One painter keeps one shifted-mark buffer for all it draws, so a drawing of many
// marks allocates nothing per mark.

#include <vector>

#include "Array.h"
#include "Image.h"

namespace NGraphics {

// Blends colour through the first band of a rows x cols mark (cols * bands floats a
// row) with its top-left at (r0, c0), clipped to the image.
template <class T>
void BlendMark(ZMR::CImage<T>& im, int r0, int c0, const CZMRArray<float>& colour, const float* mark, int rows,
               int cols, int bands);

// out (the mark's size) = the mark moved down by fr and right by fc, bilinear, its
// edge pixels repeated outside.
void ShiftMark(float* out, const ZMR::CImage<float>& mark, float fr, float fc);

// Positions are (x, y) = (row, column).
template <class T>
class CMarkPainter {
public:
    explicit CMarkPainter(ZMR::CImage<T>& im) : m_image(im) {}

    void Mark(float x, float y, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark);
    // c1 through m2 under c2 through m1.
    void Mark2(float x, float y, const CZMRArray<float>& c1, const ZMR::CImage<float>& m1,
               const CZMRArray<float>& c2, const ZMR::CImage<float>& m2);
    void Line(float x0, float y0, float x1, float y1, const CZMRArray<float>& colour,
              const ZMR::CImage<float>& mark);
    void Line2(float x0, float y0, float x1, float y1);
    void Cross(float x, float y, float s, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark);
    void Circle(float x, float y, float r, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark);
    void Circle2(float x, float y, float r);

private:
    ZMR::CImage<T>& m_image;
    std::vector<float> m_shifted;
};

}  // namespace NGraphics
