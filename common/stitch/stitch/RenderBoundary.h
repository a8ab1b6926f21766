#pragma once
// Helpers of the render extents: the normalised view, the border of an image as
// points, and the extremes of a list of values.

#include "Array.h"
#include "Camera.h"
#include "Matrix.h"

// The render camera seen with f 1 and the principal point at 0.
CCamera Normalised(const CCamera& renderCam);

// 2 x (2 ceil(rows/step) + 2 ceil(cols/step)) points (x in row 0, y in row 1) along
// the border, clockwise from the top-left corner.
void GetBoundary(CMatrix<float>& points, int rows, int cols, float step);

// One scan: the largest and smallest value, the smallest value above 0 and the
// largest value not above 0.
void GetMaxMin(const CZMRArray<float>& values, float& max, float& min, float& minPositive, float& maxNonPositive);
