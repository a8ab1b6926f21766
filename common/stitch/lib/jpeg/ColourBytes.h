#pragma once
// The byte picture that the JPEG and PPM writers store for an int or float image.

#include "Image.h"

// A one-band image becomes grey colour; values are truncated to their low 8 bits,
// not clamped (256 gives 0, -1 gives 255).
template <class T>
ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<T>& image);

extern template ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<int>&);
extern template ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<float>&);
