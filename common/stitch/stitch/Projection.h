#pragma once
// Angular projections: rays in a camera's frame to angular coordinates and back.
// The per-point forms allocate nothing (they run per observation and per output
// pixel); the matrix forms take and give one point per column.

#include <string>

#include "Matrix.h"

enum class ProjectionKind { None, Rectilinear, Spherical, Cylindrical, Fisheye, Fisheyer };

// Unknown names, "none" included, give ProjectionKind::None.
ProjectionKind ProjectionKindOf(const std::string& projection);

// Spherical throws CEngineError (after its message) when the ray gives no angle,
// as a zero ray does.
void SphericalPoint(float angles[2], const float ray[3]);
void CylindricalPoint(float angles[2], const float ray[3]);
void FisheyePoint(float angles[2], const float ray[3]);
void FisheyerPoint(float angles[2], const float ray[3]);
void SphericalInvPoint(float ray[3], const float angles[2]);
void CylindricalInvPoint(float ray[3], const float angles[2]);
void FisheyeInvPoint(float ray[3], const float angles[2]);
void FisheyerInvPoint(float ray[3], const float angles[2]);

// kind must be one of the four angular projections.
void AnglesFromRay(ProjectionKind kind, float angles[2], const float ray[3]);
void RayFromAngles(ProjectionKind kind, float ray[3], const float angles[2]);

// angles: 2 x n from rays: 3 x n, and back.
void Spherical(CMatrix<float>& angles, const CMatrix<float>& rays);
void Cylindrical(CMatrix<float>& angles, const CMatrix<float>& rays);
void Fisheye(CMatrix<float>& angles, const CMatrix<float>& rays);
void Fisheyer(CMatrix<float>& angles, const CMatrix<float>& rays);
void SphericalInv(CMatrix<float>& rays, const CMatrix<float>& angles);
void CylindricalInv(CMatrix<float>& rays, const CMatrix<float>& angles);
void FisheyeInv(CMatrix<float>& rays, const CMatrix<float>& angles);
void FisheyerInv(CMatrix<float>& rays, const CMatrix<float>& angles);
