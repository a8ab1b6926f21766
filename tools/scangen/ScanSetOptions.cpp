/*
 * Checks scan-set options and maps layouts to and from their names. CheckOptions tests the options
 * in turn and returns the first problem as a sentence for the user, or an empty string when all of
 * them pass. MakeScanSet throws on a non-empty result.
 */
#include "ScanSetOptions.h"

#include <cmath>

namespace scangen {

// Piece placement is left alone; only the scanner's brightness, contrast and noise are zeroed.
void ScanSetOptions::MakePlain()
{
    maxBrightness = 0.0;
    maxContrast = 0.0;
    noise = 0.0;
}

namespace {
// Both bounds are inclusive, and non-finite values fail.
bool Within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }
}  // namespace

std::string CheckOptions(const ScanSetOptions& o)
{
    if (o.pieces < 1 || o.pieces > 256)
        return "the number of pieces must be 1 to 256";
    if (o.pieceRows < 16 || o.pieceCols < 16 || o.pieceRows > 10000 || o.pieceCols > 10000)
        return "a piece must be 16 to 10000 pixels wide and high";
    if (!Within(o.overlap, 0.05, 0.9))
        return "the overlap must be 0.05 to 0.9";
    if (!Within(o.maxRotation, 0.0, 180.0))
        return "the rotation must be 0 to 180 degrees";
    if (!Within(o.turn, -360.0, 360.0))
        return "the turn of the whole set must be -360 to 360 degrees";
    if (!Within(o.maxScaleChange, 0.0, 0.5))
        return "the scale change must be 0 to 0.5";
    if (!Within(o.scaleDrift, -0.5, 0.5))
        return "the scale drift must be -0.5 to 0.5";
    // gridColumns may equal pieces, which puts them all in one row; 0 leaves the count automatic.
    if (o.gridColumns < 0 || o.gridColumns > o.pieces)
        return "the grid columns must be 0 (automatic) to the number of pieces";
    // Fewer turns than pieces are allowed; the pieces past the list stay unturned.
    if (o.pieceTurns.size() > static_cast<std::size_t>(o.pieces))
        return "more piece turns than pieces";
    for (int turn : o.pieceTurns)
        if (turn != 0 && turn != 90 && turn != 180 && turn != 270)
            return "a piece turn must be 0, 90, 180 or 270 degrees";
    if (!Within(o.maxBrightness, 0.0, 128.0))
        return "the brightness change must be 0 to 128 levels";
    if (!Within(o.maxContrast, 0.0, 0.9))
        return "the contrast change must be 0 to 0.9";
    if (!Within(o.noise, 0.0, 64.0))
        return "the noise must be 0 to 64 levels";
    if (o.quality < 1 || o.quality > 100)
        return "the JPEG quality must be 1 to 100";
    if (o.unrelated < 0 || o.unrelated > 16)
        return "the number of unrelated pieces must be 0 to 16";
    // The placement file separates its fields by blanks.
    if (o.prefix.empty() || o.prefix.find_first_of("/\\ \t\r\n") != std::string::npos)
        return "the file name prefix must be a plain name";
    // Unrelated pictures are named "unrelated_" plus a number, so this prefix would give pieces
    // the same names and they would overwrite each other.
    if (o.prefix == "unrelated_")
        return "the file name prefix unrelated_ names the unrelated pieces";
    return "";
}

const char* LayoutName(Layout layout)
{
    switch (layout) {
    case Layout::Column:
        return "column";
    case Layout::Grid:
        return "grid";
    default:
        // Row, and any value outside the enum, both give "row".
        return "row";
    }
}

bool LayoutFromName(const std::string& name, Layout& layout)
{
    // Matching is exact and case-sensitive; when nothing matches, layout keeps its old value.
    for (Layout candidate : {Layout::Row, Layout::Column, Layout::Grid}) {
        if (name == LayoutName(candidate)) {
            layout = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace scangen
