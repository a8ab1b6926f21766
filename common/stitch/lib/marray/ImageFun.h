#pragma once
// Free functions on images: block copy, add and maximum at an offset, selection,
// transposition, grey-to-colour, border extension and the two plain pixel helpers.
// Including this header also brings the convolution and resampling filters, and the
// array Swap, which exchanges two images' storage.
//
// Out-of-place forms re-create their output (zero-filled) before reading the input,
// so out and in must be distinct objects. Block offsets are not negative and source
// blocks lie inside the source; blocks are cut at the destination's far edges.

#include "Array.h"
#include "ArraySelect.h"
#include "Image.h"

template <class T>
void Copy(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1);
template <class T>
void Copy(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src);
// The whole of src at (0, 0); dst keeps its size.
template <class T>
void Copy(ZMR::CImage<T>& dst, const ZMR::CImage<T>& src);

// dst += block of src; both images have the same band count.
template <class T>
void Add(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1);
template <class T>
void Add(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src);

// dst = element-wise maximum of dst and the block of src; dst wins ties and NaNs.
template <class T>
void Max(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1);
template <class T>
void Max(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src);

// out = the inclusive block r0..r1 x c0..c1 of in, which must lie inside in.
template <class T>
void Select(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int r0, int c0, int r1, int c1);

// out(i, j, all bands) = in(j, i, all bands).
template <class T>
void Transpose(ZMR::CImage<T>& out, const ZMR::CImage<T>& in);

// out = rows x cols x 3 with every band the input's grey value (its first band).
template <class T>
void ConvertToColour(ZMR::CImage<T>& out, const ZMR::CImage<T>& in);

// Writes only its signature line to standard error.
void TrivialImage(ZMR::CImage<float>& im1, const ZMR::CImage<float>& im2);

// out = in padded by w pixels on every side, the edge pixels repeated.
template <class T>
void ExtendZeroOrder(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int w);

// The band values of pixel (r, c).
template <class T>
CZMRArray<T> PixelColour(const ZMR::CImage<T>& im, int r, int c);

// Fills the inclusive rectangle, cut to the image, with the colour (one value per band).
template <class T>
void DrawRect(ZMR::CImage<T>& im, int r0, int c0, int r1, int c1, const CZMRArray<T>& colour);

#include "Convolve.h"
#include "Resample.h"
