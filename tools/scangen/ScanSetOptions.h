#pragma once
// What a set of sample scans looks like: how many pieces, how they lie, and how
// much the hand-held scanner varied between them.

#include <cstdint>
#include <string>

#include "Scene.h"

namespace scangen {

enum class Layout { Row, Column, Grid };

enum class SourceFormat { Jpeg, Ppm };

struct ScanSetOptions {
    int pieces = 3;
    Layout layout = Layout::Row;  // Grid fills rows of ceil(sqrt(pieces)) pieces
    int pieceRows = 300, pieceCols = 400;
    std::uint32_t seed = 1;
    SceneKind scene = SceneKind::Landscape;
    double overlap = 0.35;          // share of a piece that its neighbour covers too
    double maxRotation = 3.0;       // degrees; each piece turned at random within +-
    double turn = 0.0;              // degrees the whole sweep is turned on the picture
    double maxScaleChange = 0.03;   // each piece's scale at random within 1 +-
    double maxBrightness = 10.0;    // levels added, at random within +-
    double maxContrast = 0.06;      // gain at random within 1 +-
    double noise = 2.0;             // deviation of the sensor noise, levels
    int quality = 90;               // JPEG quality of the pieces
    int unrelated = 0;              // pieces of other pictures, overlapping nothing
    std::string prefix = "scan_";
    SourceFormat sourceFormat = SourceFormat::Jpeg;

    // Pieces that differ only by placement and JPEG compression.
    void MakePlain();
};

// Empty when the options make a set; otherwise what is wrong, in words for a user.
std::string CheckOptions(const ScanSetOptions& options);

const char* LayoutName(Layout layout);
bool LayoutFromName(const std::string& name, Layout& layout);

}  // namespace scangen
