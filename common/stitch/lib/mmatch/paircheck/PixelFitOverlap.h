#pragma once
// Where a pair's fit on its pixels looks: the pixels of scan k that its similarity
// may carry into scan l. The fit visits these alone, and holds the detail of no more
// of either scan, instead of mapping every pixel of k to find the few it keeps.

#include <utility>
#include <vector>

#include "MatchRefine.h"

// The similarity about k's centre (r0, c0): r' = a dr + b dc + shiftRow,
// c' = -b dr + a dc + shiftCol, with dr = r - r0, dc = c - c0.
struct CentredSimilarity {
    float a, b, shiftRow, shiftCol, r0, c0;

    void Map(float r, float c, float& r2, float& c2) const
    {
        const float dr = r - r0, dc = c - c0;
        r2 = a * dr + b * dc + shiftRow;
        c2 = -b * dr + a * dc + shiftCol;
    }
};

// For each row of a level of k from the 4th to the 4th last, the columns (also from
// the 4th to the 4th last) whose full-size position Map carries to within `reach`
// pixels of the part of a level of l that is sampled (3 pixels in from its edges).
// Worked out in double precision with a margin beyond the rounding of Map in single
// precision: a pixel left out is one whose position in l is refused.
class OverlapRows {
public:
    void Find(const CentredSimilarity& s, const GrayScan& k, const GrayScan& l, float reach);

    // The columns of row i to visit; false when none.
    bool Columns(int i, int& first, int& last) const
    {
        if (i < m_firstRow || i >= m_firstRow + static_cast<int>(m_columns.size()))
            return false;
        first = m_columns[i - m_firstRow].first, last = m_columns[i - m_firstRow].second;
        return first <= last;
    }

    bool Empty() const { return kTop > kBottom; }
    // The pixels of k visited, and those of l that a visited pixel's position, moved
    // up to `reach` either way, may read (one row and column before it to two after).
    int kTop = 0, kBottom = -1, kLeft = 0, kRight = -1;
    int lTop = 0, lBottom = -1, lLeft = 0, lRight = -1;

private:
    int m_firstRow = 0;
    std::vector<std::pair<int, int>> m_columns;
};
