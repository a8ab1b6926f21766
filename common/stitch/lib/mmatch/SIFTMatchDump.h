#pragma once
// Text dump of one image's keypoints for diagnosis: resultsDir/sift/sift<i>.txt, one
// line per keypoint with row, column, scale, orientation (in the pixels the detector
// saw) and the 128 descriptor bytes.

#include "Keypoint.h"

#include <string>

// Creates the folder when needed; a file that cannot be written is reported on
// standard error and skipped.
void DumpDescriptors(const std::string& resultsDir, int image, const KeypointSt* list);
