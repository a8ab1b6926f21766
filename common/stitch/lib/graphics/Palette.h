#pragma once
// Colours and blur-circle marks for the debug drawings. The shared ones are built
// on first use, so drawing code may run before or during static initialisation.

#include "Array.h"
#include "Image.h"

namespace NGraphics {

// A colour: three floats 0..255.
CZMRArray<float> CreateColour(float r, float g, float b);

// A one-band square mark of opacities: 1 inside radius r - w, falling linearly to
// 0 at r + w, 0 beyond.
ZMR::CImage<float> CreateBlurCircle(float r, float w);

const CZMRArray<float>& black();
const CZMRArray<float>& white();
const CZMRArray<float>& red();
const CZMRArray<float>& green();
const CZMRArray<float>& blue();

const ZMR::CImage<float>& circle1();  // CreateBlurCircle(1, 0.5), 4 x 4
const ZMR::CImage<float>& circle3();  // CreateBlurCircle(3, 0.5), 8 x 8
const ZMR::CImage<float>& circle5();  // CreateBlurCircle(5, 0.5), 12 x 12

// The two-tone drawings: col1 through mark2 underneath, col2 through mark1 on top.
const CZMRArray<float>& col1();  // black
const CZMRArray<float>& col2();  // white
const ZMR::CImage<float>& mark1();  // circle1
const ZMR::CImage<float>& mark2();  // circle3

}  // namespace NGraphics
