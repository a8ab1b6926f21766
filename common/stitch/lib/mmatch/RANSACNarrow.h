#pragma once
// RANSAC judges a pair by a model drawn from two (or four) matches, with a tolerance
// of a few per cent of the image. That is right for deciding whether two scans
// overlap, but wide enough to take in matches to a neighbouring feature a few pixels
// off, and every later least-squares step would be pulled by them.

#include "Array.h"
#include "Matrix.h"

// Narrows an accepted pair's inliers (indices into the columns of p1 and p2, in
// increasing order) to those that a least-squares fit of the model explains within
// the spread of the good matches; keeps them all when there are too few to fit.
void NarrowInliers(CZMRArray<int>& inliers, const CMatrix<float>& p1, const CMatrix<float>& p2, bool homography);
