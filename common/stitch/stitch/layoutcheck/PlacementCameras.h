#pragma once
// A layout's placements read off its cameras, and cameras set from placements. Only
// cameras that lay a scan flat on the plane by a similarity (the "similarity" type of
// the shipped settings) are read: a layout of other cameras is not judged here.

#include <vector>

#include "Array.h"
#include "Camera.h"
#include "ScanPlacement.h"

// The placement of every included scan, in the pixels of scan `reference` (included);
// false when some included camera does not lay its scan flat by a similarity.
bool PlacementsOfCameras(const std::vector<CCamera>& cameras, const CZMRArray<int>& included, int reference,
                         std::vector<ScanPlacement>& placements);

// Sets a similarity camera so that it lays its scan where `placement` says, the
// reference camera (whose pixels placements are in) unchanged.
void SetCameraPlacement(CCamera& camera, const ScanPlacement& placement, const CCamera& reference);
