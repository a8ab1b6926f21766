#pragma once
// Gradients, dominant orientations and the 128-byte descriptor of a keypoint, all in
// the coordinates of one pyramid level. Gradients exist at odd rows and columns only.

#include "Keypoint.h"
#include "SiftImage.h"

constexpr int OriBins = 36;
constexpr float SiftPi = 3.1415927f;

// Gradient magnitude and orientation (radians, [-pi, pi]) of one level, taken at its
// odd pixels only and stored compactly: level pixel (r, c) at [r / 2][c / 2].
struct LevelGradients {
    int rows = 0, cols = 0;  // of the level
    ImageSt* magnitude = nullptr;
    ImageSt* orientation = nullptr;

    float Magnitude(int r, int c) const { return magnitude->pixels[r / 2][c / 2]; }
    float Orientation(int r, int c) const { return orientation->pixels[r / 2][c / 2]; }
};

LevelGradients CreateLevelGradients(int rows, int cols, int pool, CStoragePools& pools);
void GradOriImages(const ImageSt* blurred, LevelGradients& gradients);

// Positions are level coordinates, kept in double so that a shift of the image by
// whole level pixels shifts them exactly and leaves descriptors unchanged.

// Orientations of the peaks of the smoothed gradient histogram around (row, col) that
// reach oriHistThresh times the highest bin, in bin order. Returns their number.
int AssignOriHist(const LevelGradients& gradients, double row, double col, float scale,
                  double oriHistThresh, float angles[OriBins]);

// The descriptor of a keypoint at (row, col) with the given scale and orientation.
void MakeKeypointSample(const LevelGradients& gradients, double row, double col, float scale, float angle,
                        unsigned char descrip[DescriptorLength]);

// Unit length, elements capped at 0.2, unit length again, then bytes. An all-zero
// vector stays zero.
void DescriptorBytes(float vec[DescriptorLength], unsigned char descrip[DescriptorLength]);
