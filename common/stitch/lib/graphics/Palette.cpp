/*
 * Builds three-band colours and blurred disc marks. The shared ones are served from function-local
 * statics, which the two-tone helpers at the end alias.
 */
#include "Palette.h"

#include <cmath>

namespace NGraphics {

CZMRArray<float> CreateColour(float r, float g, float b)
{
    CZMRArray<float> colour(3);
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    return colour;
}

ZMR::CImage<float> CreateBlurCircle(float r, float w)
{
    // The square's side covers r + w on each side plus a margin. For r = 3 and w = 0.5, int(3.5) =
    // 3, so n = 8 and the centre is 3.5.
    const int n = 2 * static_cast<int>(r + w) + 2;
    ZMR::CImage<float> mark(n, n, 1);
    const float centre = (n - 1) / 2.0f;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const float dr = row - centre, dc = col - centre;
            const double d = std::sqrt(static_cast<double>(dr * dr + dc * dc));
            float value = 0;
            // Opacity is full inside r - w, then ramps linearly to 0 over width 2w: for r = 3 and
            // w = 0.5, a pixel at distance 3 gets 0.5.
            if (d < r - w)
                value = 1;
            else if (d <= r + w)
                value = static_cast<float>((r + w - d) / (2 * w));
            mark(row, col, 0) = value;
        }
    }
    return mark;
}

// Function-local statics: built on first use, whatever the order of static initialisation.
const CZMRArray<float>& black() { static const CZMRArray<float> c = CreateColour(0, 0, 0); return c; }
const CZMRArray<float>& white() { static const CZMRArray<float> c = CreateColour(255, 255, 255); return c; }
const CZMRArray<float>& red() { static const CZMRArray<float> c = CreateColour(255, 0, 0); return c; }
const CZMRArray<float>& green() { static const CZMRArray<float> c = CreateColour(0, 255, 0); return c; }
const CZMRArray<float>& blue() { static const CZMRArray<float> c = CreateColour(0, 0, 255); return c; }

// By the side rule above, these marks are 4, 8 and 12 pixels square.
const ZMR::CImage<float>& circle1() { static const ZMR::CImage<float> m = CreateBlurCircle(1, 0.5f); return m; }
const ZMR::CImage<float>& circle3() { static const ZMR::CImage<float> m = CreateBlurCircle(3, 0.5f); return m; }
const ZMR::CImage<float>& circle5() { static const ZMR::CImage<float> m = CreateBlurCircle(5, 0.5f); return m; }

// The two-tone pair: the dark colour goes through the wider mark beneath, and white through the
// narrower mark above.
const CZMRArray<float>& col1() { return black(); }
const CZMRArray<float>& col2() { return white(); }
const ZMR::CImage<float>& mark1() { return circle1(); }
const ZMR::CImage<float>& mark2() { return circle3(); }

}  // namespace NGraphics
