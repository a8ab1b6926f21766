#pragma once
// The settings of SIFT matching: built-in defaults with the caller's parameters over
// them. nOverlap and maxMemory have no default; a caller that omits them gets the
// parameter store's missing-name error.

#include "Parameter.h"

#include <cstdint>
#include <string>

struct SIFTMatchSettings {
    bool dumpDescriptors = false;
    int minImageDim = 1200;
    int skipLevels = 2;
    int nMatchesPerFeature = 5;
    float outlierDist = 0.5f;  // ratio of squared distances
    int nOverlap = 8;
    std::int64_t maxMemory = 0;  // bytes of pixels that may stay in memory
    std::string resultsDir;      // read only when descriptors are dumped

    static SIFTMatchSettings FromParameters(const CParameter& given);

    // Neighbours searched per keypoint.
    int NeighbourCount() const { return nOverlap > nMatchesPerFeature + 1 ? nOverlap : nMatchesPerFeature + 1; }
};
