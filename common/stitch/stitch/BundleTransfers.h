#pragma once
// The transfers between the cameras of the images in use, prepared once per camera
// list so that the per-observation loops only apply them.

#include <vector>

#include "Array.h"
#include "CameraTransfer.h"

class CCamera;

class BundleTransfers {
public:
    BundleTransfers(const std::vector<CCamera>& cameras, const CZMRArray<int>& inUse);

    // Both images must be in use.
    const CameraTransfer& Between(int to, int from) const
    {
        return m_table[m_slot[to] * m_count + m_slot[from]];
    }

    // Position of an image among the images in use (in index order), -1 for the others.
    int Slot(int image) const { return m_slot[image]; }
    int nInUse() const { return m_count; }

private:
    std::vector<int> m_slot;
    int m_count = 0;
    std::vector<CameraTransfer> m_table;
};
