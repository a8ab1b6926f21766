#pragma once
// Scans and cameras for the renderer tests: image entries whose size is known
// without a file, and cameras turned by given angles.

#include <cmath>
#include <string>
#include <vector>

#include "Camera.h"
#include "ImageFile.h"

inline float Degrees(float d)
{
    return static_cast<float>(d * 3.141592653589793 / 180);
}

inline CZMRArray<int> Size(int rows, int cols, int bands = 3)
{
    CZMRArray<int> size(3);
    size[0] = rows;
    size[1] = cols;
    size[2] = bands;
    return size;
}

// An entry that names a file that need not exist, with its full size recorded.
inline void NameScan(CImageFile<float>& entry, const std::string& name, int rows, int cols)
{
    entry.Create(name);
    entry.m_sizes[0] = Size(rows, cols);
}

inline std::vector<CImageFile<float>> Scans(const std::vector<std::string>& names, int rows, int cols)
{
    std::vector<CImageFile<float>> scans(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        NameScan(scans[i], names[i], rows, cols);
    return scans;
}

// A rotational scan camera (45 degrees across the longer side) turned by the
// rotation vector (rx, ry, rz), in degrees.
inline CCamera Turned(int rows, int cols, float rx, float ry, float rz = 0)
{
    CCamera camera;
    camera.Create("rotation", Size(rows, cols));
    camera.SetParam("rx", Degrees(rx));
    camera.SetParam("ry", Degrees(ry));
    camera.SetParam("rz", Degrees(rz));
    camera.UpdateParams();
    return camera;
}

// A planar scan camera moved along the document by (tx, ty).
inline CCamera Moved(int rows, int cols, float tx, float ty)
{
    CCamera camera;
    camera.Create("translation", Size(rows, cols));
    camera.SetParam("tx", tx);
    camera.SetParam("ty", ty);
    camera.UpdateParams();
    return camera;
}

inline CZMRArray<int> Flags(const std::vector<int>& flags)
{
    CZMRArray<int> out(static_cast<int>(flags.size()));
    for (std::size_t i = 0; i < flags.size(); ++i)
        out[static_cast<int>(i)] = flags[i];
    return out;
}

inline CZMRArray<int> Block(int row0, int col0, int row1, int col1)
{
    CZMRArray<int> block(4);
    block[0] = row0;
    block[1] = col0;
    block[2] = row1;
    block[3] = col1;
    return block;
}
