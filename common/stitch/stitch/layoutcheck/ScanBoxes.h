#pragma once
// Where a layout lays each scan on the plane, as a box: two scans whose boxes do not
// meet cannot lay any patch of one over the other, so the patch geometry and the
// pixels are looked at only for the few scans that lie near each other.

#include <vector>

#include "LayoutScene.h"

struct PlaneBox {
    float top = 0.0f, left = 0.0f, bottom = -1.0f, right = -1.0f;

    bool Empty() const { return !(top <= bottom && left <= right); }
    // Whether this box moved (row, col) on the plane meets `other`.
    bool Meets(const PlaneBox& other, float row = 0.0f, float col = 0.0f) const
    {
        return !Empty() && !other.Empty() && top + row <= other.bottom && other.top <= bottom + row && left + col <= other.right &&
               other.left <= right + col;
    }
};

// Per scan of the run, the box that holds every pixel of each level of its pyramid
// where the scene's placement lays it, a few pixels to spare; an empty box for a scan
// not judged.
std::vector<PlaneBox> PlacedBoxes(const LayoutScene& scene);

// Per scan of `scans` (by position), the positions of the other scans whose boxes
// meet its own moved (row, col), in the order of `scans`.
std::vector<std::vector<int>> MeetingBoxes(const std::vector<PlaneBox>& boxes, const std::vector<int>& scans,
                                           float row = 0.0f, float col = 0.0f);
