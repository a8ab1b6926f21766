#pragma once
// CArrayCount: walks every position of an n-dimensional index box in row-major
// order (last index fastest) while keeping the flat offset of the position.

#include "Array.h"

class CArrayCount {
public:
    CZMRArray<int> m_count;
    int m_offset = 0;
    CZMRArray<int> m_start;
    CZMRArray<int> m_end;
    CZMRArray<int> m_extent;
    CZMRArray<int> m_stride;

    // Returns the number of positions in the box [start, end] (end inclusive).
    int Create(CZMRArray<int> start, CZMRArray<int> end, CZMRArray<int> stride);

    // Advances to the next position; after the last one it wraps to the start.
    void IncCount();
};
