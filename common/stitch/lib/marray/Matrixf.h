#pragma once
// Camera geometry on CMatrix<float>: homogeneous point sets (d x N, one point per
// column), column normalisations, the focal matrix, rotations about the axes,
// axis-angle rotations and their inverse. Angles are radians; trigonometry runs in
// double on the float arguments and is stored back as float.

#include "Matrix.h"

// Cosine and sine of a float angle, evaluated in double and stored as float.
float CosOf(float angle);
float SinOf(float angle);

// A 3 x 3 matrix from its nine elements, row by row.
CMatrix<float> Matrix3x3(const float (&values)[9]);

// M with a last row of ones.
void Hom(CMatrix<float>& out, const CMatrix<float>& M);
CMatrix<float> Hom(const CMatrix<float>& M);

// Every column divided by its last element, the last row dropped.
void UnHom(CMatrix<float>& out, const CMatrix<float>& M);
CMatrix<float> UnHom(const CMatrix<float>& M);

// Every column divided by its last element, which then reads exactly 1.
void NormaliseHomInPlace(CMatrix<float>& M);
void NormaliseHom(CMatrix<float>& out, const CMatrix<float>& M);
CMatrix<float> NormaliseHom(const CMatrix<float>& M);

// Every column divided by its Euclidean norm.
void NormaliseUnit(CMatrix<float>& out, const CMatrix<float>& M);
CMatrix<float> NormaliseUnit(const CMatrix<float>& M);

// Lines (a, b, c) as columns of a 3 x N matrix, scaled to a unit normal (a, b).
void NormaliseLine(CMatrix<float>& out, const CMatrix<float>& M1);
CMatrix<float> NormaliseLine(const CMatrix<float>& M1);

// [f 0 0; 0 f 0; 0 0 1]
CMatrix<float> K(float f);

CMatrix<float> Rx(float theta);
CMatrix<float> Ry(float theta);
CMatrix<float> Rz(float theta);

// The matrix X with X v = thetaHat x v for a 3 x 1 thetaHat.
CMatrix<float> CrossMatrix(const CMatrix<float>& thetaHat);

// The rotation matrix of a 3 x 1 axis-angle vector (Rodrigues).
void VectorRotation(CMatrix<float>& R, const CMatrix<float>& theta);
CMatrix<float> VectorRotation(const CMatrix<float>& theta);

// The 3 x 1 axis-angle vector of a rotation matrix, angle in [0, pi].
CMatrix<float> RotationVector(const CMatrix<float>& R);

// The rotation taking the direction of the 3 x 1 unit vector a to that of b.
CMatrix<float> RotationBetweenVectors(const CMatrix<float>& a, const CMatrix<float>& b);
