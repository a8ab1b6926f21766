#pragma once
// Plane transforms as 3 x 3 matrices on homogeneous 2-D points: built from
// parameters, or estimated by least squares from two 2 x N point sets u0 (from)
// and u1 (to), column i of u0 matching column i of u1. Degenerate point sets give
// infinite or not-a-number parameters.
//
// The destination forms keep H's buffer, and the estimators solve in stack
// storage: called with the same H each time, the two-point similarity and the
// four-point homography of RANSAC make no heap allocation.

#include "Matrix.h"

// [s cos, s sin, tx; -s sin, s cos, ty; 0, 0, 1]
CMatrix<float> MakeS(float tx, float ty, float theta, float s);
CMatrix<float> MakeSinv(float tx, float ty, float theta, float s);

// [f, 0, cx; 0, f, cy; 0, 0, 1] and its inverse.
CMatrix<float> MakeK(float f, float cx, float cy);
CMatrix<float> MakeKinv(float f, float cx, float cy);

// [s, 0, tx; 0, s, ty; 0, 0, 1]; at least two points.
void ComputeTranslationScale(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1);
CMatrix<float> ComputeTranslationScale(const CMatrix<float>& u0, const CMatrix<float>& u1);

// [a, b, tx; -b, a, ty; 0, 0, 1]; at least two points, exact for two.
void ComputeSimilarity(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1);
CMatrix<float> ComputeSimilarity(const CMatrix<float>& u0, const CMatrix<float>& u1);

// The same least squares on the points moved to their centroids, which keeps the
// float normal equations well conditioned for points far from the origin.
void ComputeSimilarityAboutCentroids(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1);

// [p0, p1, p2; p3, p4, p5; 0, 0, 1]; at least three points, exact for three.
void ComputeAffine(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1);
CMatrix<float> ComputeAffine(const CMatrix<float>& u0, const CMatrix<float>& u1);

// Direct linear transform on points moved to their centroid and scaled to unit
// spread, determined from four points; the result is not scaled.
void ComputeHomography(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1);
CMatrix<float> ComputeHomography(const CMatrix<float>& u0, const CMatrix<float>& u1);

CMatrix<float> InverseAffine(const CMatrix<float>& H);

// Where H carries the point (r, c), through its homogeneous coordinate.
inline void MapPoint(const CMatrix<float>& H, float r, float c, float& r2, float& c2)
{
    const float w = H(2, 0) * r + H(2, 1) * c + H(2, 2);
    r2 = (H(0, 0) * r + H(0, 1) * c + H(0, 2)) / w;
    c2 = (H(1, 0) * r + H(1, 1) * c + H(1, 2)) / w;
}
