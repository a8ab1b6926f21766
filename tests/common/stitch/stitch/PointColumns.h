#pragma once
// Point sets for the camera tests, written one point (column) per braced list.

#include <vector>

#include "Matrix.h"

inline CMatrix<float> Columns(const std::vector<std::vector<float>>& columns)
{
    CMatrix<float> m(static_cast<int>(columns[0].size()), static_cast<int>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c)
        for (size_t r = 0; r < columns[c].size(); ++r)
            m(static_cast<int>(r), static_cast<int>(c)) = columns[c][r];
    return m;
}
