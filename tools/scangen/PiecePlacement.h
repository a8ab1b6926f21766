#pragma once
// Where a scanned piece lies on the picture it was cut from.

#include <string>

namespace scangen {

// Maps piece pixel (row, col) to source (row, col); whole numbers are pixel centres:
//   sourceRow = m[0][0] * row + m[0][1] * col + m[0][2]
//   sourceCol = m[1][0] * row + m[1][1] * col + m[1][2]
struct PieceTransform {
    double m[2][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

    // A piece of rows x cols pixels turned by `degrees` (positive turns the piece's
    // rows towards the source's columns), with `scale` piece pixels per source
    // pixel, whose centre lies at source (centreRow, centreCol).
    static PieceTransform Place(double degrees, double scale, double centreRow, double centreCol, int rows,
                                int cols);

    void Map(double row, double col, double& sourceRow, double& sourceCol) const;
    PieceTransform Inverse() const;
    // Source pixels per piece pixel along each axis (the geometric mean of both).
    double SourceStep() const;
    void Shift(double rows, double cols);
    // The same footprint for the piece's pixels turned clockwise by `degrees` (0, 90,
    // 180 or 270); rows x cols is the unturned piece, which 90 and 270 make cols x rows.
    PieceTransform TurnedPixels(int degrees, int rows, int cols) const;
};

struct PiecePlacement {
    std::string file;  // name inside the set's folder
    int rows = 0, cols = 0;
    PieceTransform transform;
    // What the scanner did to the values: gain * source + offset, then noise of
    // this deviation (levels of 0..255).
    double gain = 1.0, offset = 0.0, noise = 0.0;
};

}  // namespace scangen
