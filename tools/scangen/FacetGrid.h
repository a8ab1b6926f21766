#pragma once
// A picture cut into triangles: the corners of a grid of cells, each moved at random
// within its cell, one cell beyond the picture all round, and each cell cut along one
// diagonal or the other.

#include <cstddef>
#include <vector>

#include "ScanRandom.h"

namespace scangen {

struct FacetCell {
    std::size_t a, b, c, d;         // corners: top left, top right, bottom left, bottom right
    bool falling;                   // cut from a to d, else from b to c
    std::size_t triangles[2][3];
};

class FacetGrid {
public:
    // cellsDown cells down the picture's rows; corners moved up to `jitter` of a cell.
    FacetGrid(int rows, int cols, int cellsDown, double jitter, CScanRandom& random);

    // Cell by cell: its diagonal drawn from random, then f(cell).
    template <class F>
    void ForEachCell(CScanRandom& random, F f) const
    {
        for (int i = 0; i + 1 < m_down; ++i)
            for (int j = 0; j + 1 < m_across; ++j) {
                FacetCell cell;
                cell.a = static_cast<std::size_t>(i) * m_across + j;
                cell.b = cell.a + 1, cell.c = cell.a + m_across, cell.d = cell.c + 1;
                cell.falling = random.Uniform() < 0.5;
                const std::size_t t[2][3] = {{cell.a, cell.b, cell.falling ? cell.d : cell.c},
                                             {cell.falling ? cell.a : cell.b, cell.d, cell.c}};
                for (int k = 0; k < 2; ++k)
                    for (int m = 0; m < 3; ++m)
                        cell.triangles[k][m] = t[k][m];
                f(cell);
            }
    }

    // (row, column) of a corner.
    void Corner(std::size_t index, float corner[2]) const
    {
        corner[0] = m_row[index];
        corner[1] = m_col[index];
    }

private:
    int m_down, m_across;
    std::vector<float> m_row, m_col;
};

}  // namespace scangen
