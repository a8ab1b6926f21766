#pragma once
// How well a plane model explains a pair's matches: the consistent matches and the
// matches that the model places inside both images. Models are 3 x 3 and act on
// homogeneous (row, column, 1) positions of image k, giving positions in image l.
// Image sizes are [rows, columns, bands].

#include "Array.h"
#include "Matrix.h"

// Counts the matches whose forward error (in image l) is below (epsilon * larger side of
// image k)^2 and whose backward error (in image k) is below (epsilon * larger side of
// image l)^2: each error meets the tolerance made from the other image. p1h and p2h are
// 3 x m with a last row of ones (Hom); flags (m), errors (2 x m: forward, backward) and
// the 3 x m work matrices (the mapped positions) must be sized by the caller. The way
// back is only taken where the forward error passed (elsewhere its error and position
// are 0). With countToBeat >= 0 the pass stops as soon as the count can no longer exceed
// it; the result is then no more than it, and the entries from the stop on are 0.
int ConsistentH(const CMatrix<float>& p1h, const CMatrix<float>& p2h, const CMatrix<float>& model,
                const CMatrix<float>& inverse, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                float epsilon, CZMRArray<int>& flags, CMatrix<float>& errors,
                CMatrix<float>& work1, CMatrix<float>& work2, int countToBeat = -1);

// ConsistentH's count alone, for trying many models: nothing is written, and the pass
// stops as soon as the count can no longer exceed countToBeat (use -1 to count all).
int CountConsistentH(const CMatrix<float>& p1h, const CMatrix<float>& p2h, const CMatrix<float>& model,
                     const CMatrix<float>& inverse, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                     float epsilon, int countToBeat);

// Similarity-only count on 2 x m positions, each error compared with the tolerance of
// the image it is measured in.
int ConsistentS(const CMatrix<float>& p1, const CMatrix<float>& p2, const CMatrix<float>& similarity,
                const CZMRArray<int>& size1, const CZMRArray<int>& size2, float epsilon,
                CZMRArray<int>& flags, CMatrix<float>& errors);

// Of the first m matches, those whose image-k position the model maps strictly inside
// image l and whose image-l position the inverse maps strictly inside image k.
int ComputeNOverlapS(const CMatrix<float>& p1, const CMatrix<float>& p2, int m,
                     const CMatrix<float>& model, const CZMRArray<int>& size1,
                     const CZMRArray<int>& size2);
int ComputeNOverlapH(const CMatrix<float>& p1, const CMatrix<float>& p2, int m,
                     const CMatrix<float>& model, const CZMRArray<int>& size1,
                     const CZMRArray<int>& size2);
