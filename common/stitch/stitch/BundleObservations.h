#pragma once
// One optimisation's observations in flat arrays, so that the loops that run per
// observation and iteration read contiguous memory and allocate nothing.

#include <vector>

struct BundleObservation {
    int image;
    float point[2];  // (x, y) in the image
};

struct BundleActiveTrack {
    int track;
    int refImage;
    float refPoint[2];
    int first;  // its observations in images in use: [first, end)
    int end;
};

struct BundleObservations {
    std::vector<BundleActiveTrack> tracks;  // the active tracks, in track order
    std::vector<BundleObservation> observations;
};
