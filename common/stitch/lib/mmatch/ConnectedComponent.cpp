/*
 * Splits images into components of the match graph. Each component grows from an unvisited image
 * one ring of neighbours at a time until nothing changes. The components are then ordered by size,
 * largest first, and logged.
 */
#include "ConnectedComponent.h"

#include <iostream>

#include "ArrayFun.h"
#include "EngineLog.h"

CZMRArray<bool> CConnectedComponent::AddNeighbours(const CZMRArray<bool>& members,
                                                   const CMatrix<int>& counts, int nImages) const
{
    CZMRArray<bool> grown = members;
    for (int i = 0; i < nImages; ++i) {
        if (!members[i])
            continue;
        for (int j = 0; j < nImages; ++j)
            if (counts(i, j) > 0 || counts(j, i) > 0)
                grown[j] = true;
    }
    return grown;
}

void CConnectedComponent::Create(const CMatrix<int>& counts, int nImages)
{
    CZMRArray<bool> unvisited(nImages);
    unvisited = true;
    ComponentList found;
    // With no images, start is -1 and nothing runs; otherwise the loop stops once FirstNonZero
    // gives a negative index.
    for (int start = nImages > 0 ? 0 : -1; start >= 0; start = FirstNonZero(unvisited)) {
        CZMRArray<bool> members(nImages);
        members[start] = true;
        // One ring of neighbours per pass, until a pass adds nobody.
        for (;;) {
            CZMRArray<bool> grown = AddNeighbours(members, counts, nImages);
            const bool unchanged = isEqual(grown, members);
            members = std::move(grown);
            if (unchanged)
                break;
        }
        // A grown component holds no image visited before, since that image's component would have
        // reached this start, so the exclusive-or clears exactly its members.
        unvisited = XOr(unvisited, members);
        std::vector<int> component;
        Findi(component, members);
        // A lone image is marked visited but not kept.
        if (component.size() > 1)
            found.push_back(std::move(component));
    }

    std::vector<int> sizes;
    for (const std::vector<int>& component : found)
        sizes.push_back(static_cast<int>(component.size()));
    CZMRArray<int> sizeArray;
    Convert(sizeArray, sizes);
    // Stable: components of equal size keep the order they were found in.
    const CZMRArray<int> order = SortIndex(sizeArray, false);
    for (int i = 0; i < order.m_nData; ++i)
        m_components.push_back(found[order[i]]);

    EngineLogStream() << " Found " << found.size() << " connected components \n";
    for (const std::vector<int>& component : m_components) {
        EngineLogStream() << " ";
        for (int image : component)
            EngineLogStream() << image << " ";
        EngineLogStream() << "\n";
    }
}
