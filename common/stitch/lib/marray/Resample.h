#pragma once
// Halving and doubling of images for the renderer's pyramids.

#include <vector>

#include "Image.h"

// out = ceil(rows/2) x ceil(cols/2): the 1 2 1 / 2 4 2 / 1 2 1 window centred on
// in(2i, 2j), edges repeated, divided by 16 (integer types truncate).
template <class T>
void DownSample2_3x3(ZMR::CImage<T>& out, const ZMR::CImage<T>& in);
template <class T>
void DownSample2_3x3(ZMR::CImage<T>& im);
// Output row i of the float form, for a caller that has the input a row at a time:
// top, middle and bottom are input rows 2i - 1, 2i and 2i + 1 (the first and last
// rows repeated beyond the image), cols pixels of bands values. padded is scratch.
void DownSample2_3x3Row(float* out, const float* top, const float* middle, const float* bottom, int cols, int bands,
                        std::vector<float>& padded);

// out = floor(rows/2) x floor(cols/2): the mean of each 2 x 2 block, truncated.
void DownSample2_2x2(ZMR::CImage<unsigned char>& out, const ZMR::CImage<unsigned char>& in);

// out = 2 rows x 2 cols, bilinear between neighbours, the last row and column repeated.
template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& out, const ZMR::CImage<T>& in);
template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& im);
// k doublings; k <= 0 gives a copy of in.
template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int k);
