#pragma once
// Cheap tests that reject a random sample, or the model fitted to it, before the
// costly consistency pass. Points are the columns of a 2 x N matrix.

#include "Matrix.h"

// Smallest distance between two different columns; the largest float for one column.
float FindMinDist(const CMatrix<float>& points);

// Largest distance between two columns; 0 for one column.
float FindMaxDist(const CMatrix<float>& points);

// Smallest angle in degrees at a point i between the directions to a later point j and
// any third point k; 0 when two of the points (nearly) coincide.
float FindMinAngle(const CMatrix<float>& points);

// The corners (0, 0), (rows, 0), (0, columns), (rows, columns) after a mapping, in
// that order: true when they still form a convex quadrilateral of the same
// orientation, so the mapping neither folds nor mirrors the image.
bool CheckOrdering(const CMatrix<float>& corners);
