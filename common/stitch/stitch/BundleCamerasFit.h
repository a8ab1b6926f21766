#pragma once
// Whether a cameras file read back can stand for this run's images. A file left
// from another run must be ignored rather than handed to the renderer.

#include <vector>

#include "Array.h"

class CCamera;

// One camera and one flag per image; the included images all in the group, each
// with a complete, updated camera; wholeGroup: exactly the group is included,
// otherwise at least one image.
bool CamerasFitRun(const std::vector<CCamera>& cameras, const CZMRArray<int>& included,
                   const CZMRArray<int>& group, bool wholeGroup);

// Every included camera was made for an image of its scan's size: its principal point
// is that image's centre. sizes: [rows, columns, ...] per image.
bool CamerasFitImageSizes(const std::vector<CCamera>& cameras, const CZMRArray<int>& included,
                          const std::vector<CZMRArray<int>>& sizes);
