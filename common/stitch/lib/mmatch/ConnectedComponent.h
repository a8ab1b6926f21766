#pragma once
// Groups the images into sets joined by verified matches: two images are linked when
// either direction between them kept a match.

#include <vector>

#include "Array.h"
#include "Matrix.h"

// Components of two or more images, largest first; each lists its images in
// increasing order. Images linked to no other image are in none.
using ComponentList = std::vector<std::vector<int>>;

class CConnectedComponent {
public:
    // Appends the components of the n x n match counts to the list and reports them.
    void Create(const CMatrix<int>& counts, int nImages);

    // members, plus every image linked to a member.
    CZMRArray<bool> AddNeighbours(const CZMRArray<bool>& members, const CMatrix<int>& counts,
                                  int nImages) const;

    ComponentList m_components;
};
