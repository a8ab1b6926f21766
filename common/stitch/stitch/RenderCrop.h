#pragma once
// How the output is cut for the blockwise blending and for the crop search.

#include <vector>

#include "Array.h"
#include "Image.h"

// The blocks [row0, col0, row1, col1] of side at most `side`, row by row.
std::vector<CZMRArray<int>> OutputBlocks(int height, int width, int side);

// Halves mask while it has 1024 rows or columns or more; returns the factor
// (a power of two) by which its pixels have grown.
int ReduceCropMask(ZMR::CImage<int>& mask);
