/*
 * Helpers for measuring where an image falls in the render view: border points of an image, the
 * extremes of a list of values on either side of zero, and a copy of the render camera with unit
 * focal length and the principal point at 0.
 */
#include "RenderBoundary.h"

#include <cmath>
#include <limits>

void GetBoundary(CMatrix<float>& points, int rows, int cols, float step)
{
    // Points per horizontal edge: cols 100 and step 30 give ceil(3.33) = 4, at x 0, 30, 60 and 90.
    const int n = static_cast<int>(std::ceil(cols / step));
    const int m = static_cast<int>(std::ceil(rows / step));
    points.Create(2, 2 * n + 2 * m);
    float* x = points.elementReference(0, 0);
    float* y = points.elementReference(1, 0);
    int p = 0;
    float t = 0;
    // Each edge starts at its own corner and stops short of the next corner, where the next edge
    // begins.
    for (int k = 0; k < n; ++k, ++p, t += step)
        x[p] = t, y[p] = 0;
    t = 0;
    for (int k = 0; k < m; ++k, ++p, t += step)
        x[p] = cols - 1.0f, y[p] = t;
    t = cols - 1.0f;
    for (int k = 0; k < n; ++k, ++p, t -= step)
        x[p] = t, y[p] = rows - 1.0f;
    t = rows - 1.0f;
    for (int k = 0; k < m; ++k, ++p, t -= step)
        x[p] = 0, y[p] = t;
}

void GetMaxMin(const CZMRArray<float>& values, float& max, float& min, float& minPositive, float& maxNonPositive)
{
    max = std::numeric_limits<float>::lowest();
    min = std::numeric_limits<float>::max();
    // minPositive stays at the float maximum, and maxNonPositive at the lowest float, when no
    // value falls on its side of 0; an empty list leaves all four at these starts.
    minPositive = std::numeric_limits<float>::max();
    maxNonPositive = std::numeric_limits<float>::lowest();
    for (int i = 0; i < values.m_nData; ++i) {
        const float v = values[i];
        if (v > max)
            max = v;
        if (v < min)
            min = v;
        if (v > 0 && v < minPositive)
            minPositive = v;
        if (v <= 0 && v > maxNonPositive)
            maxNonPositive = v;
    }
}

CCamera Normalised(const CCamera& renderCam)
{
    CCamera normalised = renderCam;
    normalised.SetParam("f", 1.0f);
    normalised.SetParam("cx", 0.0f);
    normalised.SetParam("cy", 0.0f);
    normalised.UpdateParams();
    return normalised;
}
