/*
 * Create stores the box, each dimension's extent and the start's flat offset; IncCount then steps
 * like an odometer. Example: start {0,0}, end {1,2}, stride {3,1} gives extents {2,3} and 6
 * positions. From (0,2), offset 2, IncCount moves to (1,0), offset 3.
 */
#include "ArrayCount.h"

int CArrayCount::Create(CZMRArray<int> start, CZMRArray<int> end, CZMRArray<int> stride)
{
    m_count = start;
    m_start = start;
    m_end = end;
    m_stride = stride;
    m_extent.Create(start.m_nData);
    int positions = 1;
    for (int i = 0; i < start.m_nData; ++i) {
        m_extent[i] = end[i] - start[i] + 1;
        positions *= m_extent[i];
    }
    m_offset = 0;
    for (int j = 0; j < stride.m_nData; ++j)
        m_offset += start[j] * stride[j];
    return positions;
}

void CArrayCount::IncCount()
{
    for (int d = m_start.m_nData - 1; d >= 0; --d) {
        ++m_count[d];
        m_offset += m_stride[d];
        if (m_count[d] <= m_end[d])
            return;
        m_count[d] = m_start[d];
        m_offset -= m_stride[d] * m_extent[d];
    }
}
