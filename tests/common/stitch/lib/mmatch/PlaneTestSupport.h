#pragma once
// Small builders for point sets, 3 x 3 plane models and image sizes in the tests.

#include <initializer_list>
#include <utility>

#include "Array.h"
#include "Matrix.h"

namespace plane_test {

// A 2 x N point set of (row, column) columns.
inline CMatrix<float> Points(std::initializer_list<std::pair<float, float>> columns)
{
    CMatrix<float> p(2, static_cast<int>(columns.size()));
    int c = 0;
    for (const auto& rc : columns) {
        p(0, c) = rc.first;
        p(1, c) = rc.second;
        ++c;
    }
    return p;
}

// A 3 x 3 model, row by row.
inline CMatrix<float> Matrix3(std::initializer_list<float> values)
{
    CMatrix<float> m(3, 3);
    int i = 0;
    for (float v : values)
        m.m_pData[i++] = v;
    return m;
}

// [rows, columns, 3].
inline CZMRArray<int> Size(int rows, int cols)
{
    CZMRArray<int> s(3);
    s[0] = rows, s[1] = cols, s[2] = 3;
    return s;
}

// Where the model takes (r, c).
inline void Map(const CMatrix<float>& H, float r, float c, float& outR, float& outC)
{
    const float w = H(2, 0) * r + H(2, 1) * c + H(2, 2);
    outR = (H(0, 0) * r + H(0, 1) * c + H(0, 2)) / w;
    outC = (H(1, 0) * r + H(1, 1) * c + H(1, 2)) / w;
}

}  // namespace plane_test
