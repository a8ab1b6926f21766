#pragma once
// One keypoint with its descriptor, and the links the tree and the matcher use.

constexpr int IndexSize = 4;  // descriptor grid is IndexSize x IndexSize cells
constexpr int OriSize = 8;    // orientation bins per cell
constexpr int DescriptorLength = IndexSize * IndexSize * OriSize;
constexpr double IntVecFactor = 512.0;  // unit descriptor element to byte

struct KeypointSt {
    double row;    // position in the image given to the detector
    double col;
    double scale;
    double ori;    // radians, in [-pi, pi)
    unsigned char* descrip;  // DescriptorLength bytes
    KeypointSt* next;
    KeypointSt* treeNext;
    double distSq;  // to the query currently searched
    int imageIndex;
    int pointIndex;
    KeypointSt** neighbours;
    int nAccepted;
    // A keypoint elsewhere in its own image that it matches as closely as the ratio
    // test asks of a match in another: the scan repeats there. Null when none.
    const KeypointSt* twin;
    double peak;  // interpolated difference-of-Gaussian value
};
