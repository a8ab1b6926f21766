#pragma once
// RANSAC judges a pair by a model drawn from two (or four) matches, with a tolerance
// of a few per cent of the image. That is right for deciding whether two scans
// overlap, but wide enough to take in matches to a neighbouring feature a few pixels
// off - along a striped field or a row of letters they may even outnumber the true
// ones - and every later least-squares step would be pulled by them.

#include <random>

#include "Array.h"
#include "Matrix.h"

// Narrows an accepted pair's inliers (indices into the columns of p1 and p2, in
// increasing order) to the matches of one tight model: the model that explains most
// of them to within a pixel, refitted by least squares on what it explains, its
// tolerance widened once to the spread of those matches. Keeps them all when there are too
// few to fit. random draws the samples.
void NarrowInliers(CZMRArray<int>& inliers, const CMatrix<float>& p1, const CMatrix<float>& p2, bool homography,
                   std::mt19937& random);
