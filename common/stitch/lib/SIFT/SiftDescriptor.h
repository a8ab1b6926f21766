#pragma once
// Gradients, dominant orientations and the 128-byte descriptor of a keypoint, all in
// the coordinates of one pyramid level. Gradients exist at odd rows and columns only.

#include "Keypoint.h"
#include "SiftImage.h"

constexpr int OriBins = 36;
constexpr float SiftPi = 3.1415927f;

// Magnitude and orientation (radians, [-pi, pi]) at the odd pixels of blurred.
void GradOriImages(const ImageSt* blurred, ImageSt* grad, ImageSt* ori);

// Positions are level coordinates, kept in double so that a shift of the image by
// whole level pixels shifts them exactly and leaves descriptors unchanged.

// Orientations of the peaks of the smoothed gradient histogram around (row, col) that
// reach oriHistThresh times the highest bin, in bin order. Returns their number.
int AssignOriHist(const ImageSt* grad, const ImageSt* ori, double row, double col, float scale,
                  double oriHistThresh, float angles[OriBins]);

// The descriptor of a keypoint at (row, col) with the given scale and orientation.
void MakeKeypointSample(const ImageSt* grad, const ImageSt* ori, double row, double col, float scale, float angle,
                        unsigned char descrip[DescriptorLength]);

// Unit length, elements capped at 0.2, unit length again, then bytes. An all-zero
// vector stays zero.
void DescriptorBytes(float vec[DescriptorLength], unsigned char descrip[DescriptorLength]);
