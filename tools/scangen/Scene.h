#pragma once
// The pictures the sample scans are cut from, drawn here from a seed: nothing is
// taken from elsewhere. Colours are 0..255 in three bands.

#include <cstdint>
#include <string>

#include "Image.h"

namespace scangen {

enum class SceneKind {
    Landscape,
    Page,
    Snowfield,
    StarField,
    Pattern,
    LowPoly,
    SoftHills,
    PageBlankBelow,
    Panels,
    SoftGradients,
};

// A countryside photograph: sky with clouds, ridged mountains, forest, a village,
// a patchwork of fields with crop rows, a road, trees, rocks and flowers.
void DrawLandscape(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// A printed page: paper grain, a headline, columns of text in a small bitmap font,
// a halftone-printed photograph with its caption, rules and a page number.
void DrawPage(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// The same page blank below its upper half but for one line of words across it.
void DrawPageBlankBelow(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// Few things to hold on to: a snowy mountain under a clear sky, with large flat
// areas of snow and sky and a few firs and stones.
void DrawSnowfield(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// A sparse field of small dots: stars on a dark sky with a faint band of glow.
void DrawStarField(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// A printed fabric: one motif repeated on a lattice, each print slightly off.
void DrawPattern(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// A landscape of flat-coloured triangles: features only where triangles meet.
void DrawLowPoly(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// Soft pastel hills: a few large facets shaded smoothly, their edges faint light
// lines; few keypoints, most of them alike.
void DrawSoftHills(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// Rows of identical woven metal panels in black and white, lit unevenly: a panel is
// told from the next only by the light.
void DrawPanels(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

// Smooth blue and violet gradients crossed by a few soft, slowly curving light edges.
void DrawSoftGradients(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed);

void DrawScene(ZMR::CImage<float>& picture, SceneKind kind, int rows, int cols, std::uint32_t seed);

const char* SceneName(SceneKind kind);
// False when the name is not a scene's.
bool SceneFromName(const std::string& name, SceneKind& kind);

}  // namespace scangen
