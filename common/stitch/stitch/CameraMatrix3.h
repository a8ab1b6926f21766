#pragma once
// Fixed-size 3 x 3 float matrix for the per-point camera paths, which must not
// allocate. Products accumulate in the same order as the CMatrix product, so both
// paths give the same floats.

#include "EngineError.h"
#include "Matrix.h"

struct CameraMatrix3 {
    float m[9];

    // A camera read from a damaged file may carry matrices of another shape.
    static CameraMatrix3 From(const CMatrix<float>& a)
    {
        if (a.nRows() != 3 || a.nCols() != 3)
            throw CEngineError("Camera matrix is not 3 x 3; was the camera updated?");
        CameraMatrix3 r;
        for (int i = 0; i < 9; ++i)
            r.m[i] = a.m_pData[i];
        return r;
    }

    static CameraMatrix3 Identity()
    {
        return CameraMatrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }

    float operator()(int r, int c) const { return m[3 * r + c]; }

    CameraMatrix3 operator*(const CameraMatrix3& b) const
    {
        CameraMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float s = 0;
                for (int k = 0; k < 3; ++k)
                    s += m[3 * i + k] * b.m[3 * k + j];
                r.m[3 * i + j] = s;
            }
        return r;
    }

    // Written out: at -O2 the loop form runs the nine sums one after another.
    void Apply(const float v[3], float out[3]) const
    {
        const float r0 = 0.0f + m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
        const float r1 = 0.0f + m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
        const float r2 = 0.0f + m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
        out[0] = r0;
        out[1] = r1;
        out[2] = r2;
    }
};
