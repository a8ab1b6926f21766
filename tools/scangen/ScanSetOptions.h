#pragma once
// What a set of sample scans looks like: how many pieces, how they lie, and how
// much the hand-held scanner varied between them.

#include <cstdint>
#include <string>
#include <vector>

#include "Scene.h"

namespace scangen {

enum class Layout { Row, Column, Grid };

enum class SourceFormat { Jpeg, Ppm };

struct ScanSetOptions {
    int pieces = 3;
    Layout layout = Layout::Row;  // Grid fills rows of gridColumns pieces
    int gridColumns = 0;          // 0: ceil(sqrt(pieces))
    int pieceRows = 300, pieceCols = 400;
    std::uint32_t seed = 1;
    SceneKind scene = SceneKind::Landscape;
    double overlap = 0.35;          // share of a piece that its neighbour covers too
    double maxRotation = 3.0;       // degrees; each piece turned at random within +-
    double turn = 0.0;              // degrees the whole sweep is turned on the picture
    double maxScaleChange = 0.03;   // each piece's scale at random within 1 +-
    double scaleDrift = 0.0;        // the last piece's scale is 1 + this times the first's, steadily
    // Degrees (0, 90, 180 or 270) that piece k's pixels are turned clockwise: a scan
    // swept the other way, or with the scanner turned. Pieces past the list are not.
    std::vector<int> pieceTurns;
    double maxBrightness = 10.0;    // levels added, at random within +-
    double maxContrast = 0.06;      // gain at random within 1 +-
    double noise = 2.0;             // deviation of the sensor noise, levels
    int quality = 90;               // JPEG quality of the pieces
    int unrelated = 0;              // pieces of other pictures, overlapping nothing
    bool unrelatedAlike = false;    // those pictures of the set's own kind, not the other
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
