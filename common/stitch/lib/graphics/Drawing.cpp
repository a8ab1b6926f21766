/*
 * Thin templated entry points for debug drawing. Each sub-pixel routine builds a CMarkPainter on
 * the image for that one call and hands the work to it. DrawMark0 and ShiftBilinear call the
 * blending and shifting helpers directly. DrawInterestPoints keeps one painter for all its points,
 * so the painter's shifted-mark buffer is reused across points. Only float images are
 * instantiated.
 */
#include "Drawing.h"

#include <cmath>

#include "MarkPainter.h"
#include "Palette.h"

namespace NGraphics {

template <class T>
void DrawMark0(ZMR::CImage<T>& im, int r0, int c0, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark)
{
    // No sub-pixel shift here: the mark's own pixels are blended with their top-left at the
    // integer corner, and BlendMark clips them to the image.
    BlendMark(im, r0, c0, colour, mark.m_pData, mark.nRows(), mark.nCols(), mark.nBands());
}

void ShiftBilinear(ZMR::CImage<float>& out, const ZMR::CImage<float>& mark, float fr, float fc)
{
    // Sized like the mark first, because ShiftMark writes rows x cols x bands floats into out's
    // buffer; an empty mark leaves nothing to shift.
    out.Create(mark.size());
    if (!out.isEmpty())
        ShiftMark(out.m_pData, mark, fr, fc);
}

template <class T>
void DrawMark(ZMR::CImage<T>& im, float x, float y, const CZMRArray<float>& colour, const ZMR::CImage<float>& mark)
{
    // The temporary painter lives for this one call, so its shifted-mark buffer is not shared with
    // other calls.
    CMarkPainter<T>(im).Mark(x, y, colour, mark);
}

template <class T>
void DrawMark2(ZMR::CImage<T>& im, float x, float y, const CZMRArray<float>& c1, const ZMR::CImage<float>& m1,
               const CZMRArray<float>& c2, const ZMR::CImage<float>& m2)
{
    CMarkPainter<T>(im).Mark2(x, y, c1, m1, c2, m2);
}

template <class T>
void DrawLine(ZMR::CImage<T>& im, float x0, float y0, float x1, float y1, const CZMRArray<float>& colour,
              const ZMR::CImage<float>& mark)
{
    CMarkPainter<T>(im).Line(x0, y0, x1, y1, colour, mark);
}

template <class T>
void DrawLine2(ZMR::CImage<T>& im, float x0, float y0, float x1, float y1)
{
    CMarkPainter<T>(im).Line2(x0, y0, x1, y1);
}

template <class T>
void DrawCross(ZMR::CImage<T>& im, float x, float y, float s, const CZMRArray<float>& colour,
               const ZMR::CImage<float>& mark)
{
    CMarkPainter<T>(im).Cross(x, y, s, colour, mark);
}

template <class T>
void DrawCircle(ZMR::CImage<T>& im, float x, float y, float r, const CZMRArray<float>& colour,
                const ZMR::CImage<float>& mark)
{
    CMarkPainter<T>(im).Circle(x, y, r, colour, mark);
}

template <class T>
void DrawCircle2(ZMR::CImage<T>& im, float x, float y, float r)
{
    CMarkPainter<T>(im).Circle2(x, y, r);
}

template <class T>
void DrawInterestPoints(ZMR::CImage<T>& im, const CMatrix<float>& P, bool drawScale, bool drawOrientation,
                        const ZMR::CImage<float>& m1, const ZMR::CImage<float>& m2)
{
    if (P.isEmpty())
        return;
    const int rows = P.nRows();
    CMarkPainter<T> painter(im);
    for (int i = 0; i < P.nCols(); ++i) {
        const float x = P(0, i), y = P(1, i);
        // Four rows hold (row, column, orientation, scale) and three hold (row, column, scale);
        // with four rows, s is P(3, i).
        if (rows >= 3 && drawScale) {
            const float s = rows >= 4 ? P(3, i) : P(2, i);
            painter.Circle2(x, y, s);
            if (rows >= 4 && drawOrientation) {
                const double theta = P(2, i);
                const float sinT = static_cast<float>(std::sin(theta)), cosT = static_cast<float>(std::cos(theta));
                // Orientation 0 points along increasing column: for s = 10 and theta = 0 the line
                // runs from (x, y) to (x, y + 13).
                painter.Line2(x, y, x - 1.3f * s * sinT, y + 1.3f * s * cosT);
            }
        } else {
            // With no scale to draw, the point gets a two-tone mark: black through the larger
            // circle, then white through the smaller one on top.
            painter.Mark2(x, y, col1(), m1, col2(), m2);
        }
    }
}

using Im = ZMR::CImage<float>;
using Colour = CZMRArray<float>;
// Only float images are instantiated here, so other element types find no definition at link time.
template void DrawMark0(Im&, int, int, const Colour&, const Im&);
template void DrawMark(Im&, float, float, const Colour&, const Im&);
template void DrawMark2(Im&, float, float, const Colour&, const Im&, const Colour&, const Im&);
template void DrawLine(Im&, float, float, float, float, const Colour&, const Im&);
template void DrawLine2(Im&, float, float, float, float);
template void DrawCross(Im&, float, float, float, const Colour&, const Im&);
template void DrawCircle(Im&, float, float, float, const Colour&, const Im&);
template void DrawCircle2(Im&, float, float, float);
template void DrawInterestPoints(Im&, const CMatrix<float>&, bool, bool, const Im&, const Im&);

}  // namespace NGraphics
