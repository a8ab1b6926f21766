/*
 * Builds one transfer for every ordered pair of images in use, indexed by slot, so that Between
 * costs a single lookup.
 */
#include "BundleTransfers.h"

#include "Camera.h"

BundleTransfers::BundleTransfers(const std::vector<CCamera>& cameras, const CZMRArray<int>& inUse)
    : m_slot(cameras.size(), -1)
{
    std::vector<int> used;
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i)
        if (i < inUse.m_nData && inUse[i]) {
            m_slot[i] = static_cast<int>(used.size());
            used.push_back(i);
        }
    m_count = static_cast<int>(used.size());
    // Row = slot of the target, column = slot of the source: with 3 images in use, Between(to,
    // from) sits at slot(to) * 3 + slot(from).
    m_table.reserve(static_cast<size_t>(m_count) * m_count);
    for (int to : used)
        for (int from : used)
            m_table.emplace_back(cameras[to], cameras[from]);
}
