/*
 * Fills the corner lattice as two row-major arrays, one of rows and one of columns, with each
 * corner shifted by up to `jitter` of a cell.
 */
#include "FacetGrid.h"

namespace scangen {

FacetGrid::FacetGrid(int rows, int cols, int cellsDown, double jitter, CScanRandom& random)
{
    const float cell = static_cast<float>(rows) / cellsDown;
    m_down = cellsDown + 2;
    // Rows 360 and cellsDown 18 give 20-pixel cells, and cols 500 then gives 25 + 3 = 28 corners
    // across. The i - 1 and j - 1 below start the lattice one cell outside the picture.
    m_across = static_cast<int>(cols / cell) + 3;
    m_row.resize(static_cast<std::size_t>(m_down) * m_across);
    m_col.resize(m_row.size());
    for (int i = 0; i < m_down; ++i)
        for (int j = 0; j < m_across; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * m_across + j;
            m_row[k] = (i - 1 + static_cast<float>(random.Uniform(-jitter, jitter))) * cell;
            m_col[k] = (j - 1 + static_cast<float>(random.Uniform(-jitter, jitter))) * cell;
        }
}

}  // namespace scangen
