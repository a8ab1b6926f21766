/*
 * Plans where each scanned piece lies in one large drawn picture. PlanPieces sets pieces on a grid
 * sized by LayoutGrid, rotated as a whole by the sweep turn. Each piece takes its jitter, rotation
 * and scale from one seeded stream and its gain and offset from another. The outer pixel corners
 * of all pieces are gathered into a bounding box. Every transform is then shifted so the box
 * starts kSourceMargin inside the picture, and the picture size this needs is returned.
 */
#include "PieceLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EngineError.h"
#include "ScanRandom.h"

namespace scangen {

namespace {
// Room round the pieces for the resampling filter to read real picture.
constexpr double kSourceMargin = 6.0;
constexpr double kMaxSourcePixels = 250e6;
}  // namespace

void LayoutGrid(Layout layout, int pieces, int& gridRows, int& gridCols, int columns)
{
    if (layout == Layout::Row) {
        gridRows = 1, gridCols = pieces;
    } else if (layout == Layout::Column) {
        gridRows = pieces, gridCols = 1;
    } else {
        // The small subtraction keeps a perfect square from rounding up: 9 pieces give 3 columns,
        // and 10 give 4 columns and 3 rows.
        gridCols = columns > 0 ? columns : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pieces)) - 1e-9));
        gridRows = (pieces + gridCols - 1) / gridCols;
    }
}

PieceLayout PlanPieces(const ScanSetOptions& o)
{
    CScanRandom place = CScanRandom::Stream(o.seed, 1);
    CScanRandom response = CScanRandom::Stream(o.seed, 2);
    int gridRows = 0, gridCols = 0;
    LayoutGrid(o.layout, o.pieces, gridRows, gridCols, o.gridColumns);
    // Overlap shortens the step: 1000-row pieces with overlap 0.3 are 700 rows apart.
    const double stepRows = o.pieceRows * (1.0 - o.overlap), stepCols = o.pieceCols * (1.0 - o.overlap);
    // The turn of the whole sweep, in the sense a piece's own turn has.
    const double turn = o.turn * 3.14159265358979323846 / 180.0;
    const double turnCos = std::cos(turn), turnSin = std::sin(turn);

    PieceLayout layout;
    double top = std::numeric_limits<double>::max(), left = top;
    double bottom = std::numeric_limits<double>::lowest(), right = bottom;
    for (int k = 0; k < o.pieces; ++k) {
        const int gridRow = k / gridCols, gridCol = k % gridCols;
        const double alongRows = gridRow * stepRows + place.Uniform(-0.05, 0.05) * o.pieceRows;
        const double alongCols = gridCol * stepCols + place.Uniform(-0.05, 0.05) * o.pieceCols;
        const double centreRow = turnCos * alongRows - turnSin * alongCols;
        const double centreCol = turnSin * alongRows + turnCos * alongCols;
        const double degrees = o.turn + place.Uniform(-o.maxRotation, o.maxRotation);
        const double along = o.pieces > 1 ? static_cast<double>(k) / (o.pieces - 1) : 0.0;
        // Drift grows linearly from none at the first piece to scaleDrift at the last.
        const double scale = (1.0 + place.Uniform(-o.maxScaleChange, o.maxScaleChange)) * (1.0 + o.scaleDrift * along);
        PiecePlacement piece;
        piece.rows = o.pieceRows;
        piece.cols = o.pieceCols;
        piece.transform = PieceTransform::Place(degrees, scale, centreRow, centreCol, o.pieceRows, o.pieceCols);
        const double gain = 1.0 + response.Uniform(-o.maxContrast, o.maxContrast);
        // Contrast turns about mid-grey, as a scanner's exposure and gain do.
        piece.gain = gain;
        // With this offset, 127.5 maps to itself. Gain 1.2 gives offset -25.5 before the
        // brightness shift, sending 0 to -25.5 and 255 to 280.5.
        piece.offset = 127.5 * (1.0 - gain) + response.Uniform(-o.maxBrightness, o.maxBrightness);
        piece.noise = o.noise;
        for (int corner = 0; corner < 4; ++corner) {
            double r = 0.0, c = 0.0;
            // Corners at -0.5 and size - 0.5 are the outer edges of the border pixels, so the box
            // covers whole pixels.
            piece.transform.Map(corner < 2 ? -0.5 : o.pieceRows - 0.5, corner % 2 == 0 ? -0.5 : o.pieceCols - 0.5, r, c);
            top = std::min(top, r), bottom = std::max(bottom, r);
            left = std::min(left, c), right = std::max(right, c);
        }
        // The box is gathered before the piece's pixel turn, and pieces past the end of pieceTurns
        // stay unturned.
        const int turned = k < static_cast<int>(o.pieceTurns.size()) ? o.pieceTurns[k] : 0;
        piece.transform = piece.transform.TurnedPixels(turned, o.pieceRows, o.pieceCols);
        if (turned == 90 || turned == 270)
            std::swap(piece.rows, piece.cols);
        layout.pieces.push_back(piece);
    }

    // For example, top -12.3 floors to -13, giving a shift of 19, so the box starts at 6.7.
    const double shiftRows = kSourceMargin - std::floor(top), shiftCols = kSourceMargin - std::floor(left);
    for (PiecePlacement& piece : layout.pieces)
        piece.transform.Shift(shiftRows, shiftCols);
    const double rows = std::ceil(bottom + shiftRows + kSourceMargin);
    const double cols = std::ceil(right + shiftCols + kSourceMargin);
    if (rows * cols > kMaxSourcePixels)
        throw CEngineError("The pieces would need a picture of more than 250 megapixels");
    layout.sourceRows = static_cast<int>(rows);
    layout.sourceCols = static_cast<int>(cols);
    return layout;
}

}  // namespace scangen
