#pragma once
// What both blending forms do to each used scan before warping it: load the
// level close to its output resolution, smooth what is still finer than the
// output, and fit the camera copy to the loaded pixels.

#include <vector>

#include "Array.h"

class CCamera;
template <class T>
class CImageFile;

// Bands of the picture: those of the first used scan that could be read, so an
// unreadable scan cannot leave the output without bands. 0 when none can.
int RenderBandCount(const std::vector<CImageFile<float>>& images, const CZMRArray<int>& used);

// False, after a message, when the scan's pixels do not fit that band count; a grey
// scan in a colour picture is made grey colour. Throws CEngineError naming the scan
// when it has no pixels to give at all.
bool LoadRenderLevel(CImageFile<float>& image, CCamera& camera, float scaleRatio, int bands);

// Reads the level LoadRenderLevel loads, and nothing else: a later LoadRenderLevel
// finds it held. For reading one scan while another is warped.
void ReadRenderLevel(CImageFile<float>& image, float scaleRatio);
