#pragma once
// Pictures of a stitch's intermediate cameras, for diagnosis: one per cameras file
// that bundle adjustment left after each placed image ("renderEachImage") and after
// each optimisation iteration ("renderEachIteration"), written as JPEG beside them.

#include <string>
#include <vector>

#include "ImageFile.h"

class CCamera;
class CPanoramaStatus;
class CRender;

struct DebugRenderRange {
    int first = 0;  // number of placed images of the first cameras file
    int last = 0;
    std::string bundleResults;  // the adjuster's results folder
    char separator = '\\';      // of the folders inside it
    bool fixedCamera = false;
};

// The range from the renderer's "cameraBegin" and "cameraEnd" (0: every placed image).
DebugRenderRange DebugRenderRangeOf(const CRender& renderer, int includedImages, const std::string& bundleResults,
                                    char separator, bool fixedCamera);

// Renders what the renderer's parameters ask for. A cameras file that cannot be read
// is skipped with a message. False when canceled.
bool RenderDebugPictures(CRender& renderer, CCamera& renderCamera, std::vector<CImageFile<float>>& images,
                         const DebugRenderRange& range, CPanoramaStatus& status);
