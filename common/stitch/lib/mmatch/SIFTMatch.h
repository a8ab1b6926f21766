#pragma once
// Raw feature matches of a set of image files: SIFT keypoints of every image (held
// reduced to about minImageDim on its shorter side), the nearest neighbours of each
// in the other images, and those that pass the distance-ratio test, per ordered pair.
// Positions are in full-size pixels. A cancel, or no keypoint anywhere, leaves the
// outputs as far as they were filled; the caller tests the cancel flag afterwards.
// grays, when given, gets each scan's gray values as the detector saw them;
// selfMatches, each scan's keypoints that match others of the same scan.

#include "ImageFile.h"
#include "Matrix.h"
#include "PanoramaStatus.h"
#include "Parameter.h"

#include "MatchRefine.h"
#include "SIFTMatchRun.h"

#include <vector>

void SIFTMatch(std::vector<CImageFile<float>>& images, std::vector<CMatrix<float>>& interestPoints,
               std::vector<std::vector<CMatrix<int>>>& matchArray, CMatrix<int>& matchCount,
               const CParameter& parameters, CPanoramaStatus& status,
               std::vector<GrayPyramid>* grays = nullptr, SelfMatchList* selfMatches = nullptr);
