#pragma once
// Plane similarities [[a, b, tx], [-b, a, ty], [0, 0, 1]] on homogeneous (row, column, 1)
// positions: their inverse and the exact fit through two correspondences. The
// destination forms reuse a 3 x 3 matrix, so a sampling loop allocates nothing.

#include "Matrix.h"

// Inverse of a similarity; S must be 3 x 3 with last row (0, 0, 1).
void InvertSimilarity(CMatrix<float>& inverse, const CMatrix<float>& S);
CMatrix<float> InvertSimilarity(const CMatrix<float>& S);

// The similarity taking p1 to q1 and p2 to q2 (each a (row, column) position); the
// identity when p1 and p2, or q1 and q2, lie closer together than minDist.
CMatrix<float> ComputeSimilarity(float p1r, float p1c, float q1r, float q1c,
                                 float p2r, float p2c, float q2r, float q2c, float minDist);

// The same from two 2 x 2 point sets: column i of from goes to column i of to.
void ComputeSimilarity(CMatrix<float>& S, const CMatrix<float>& from, const CMatrix<float>& to,
                       float minDist);
CMatrix<float> ComputeSimilarity(const CMatrix<float>& from, const CMatrix<float>& to, float minDist);
