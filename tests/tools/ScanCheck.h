#pragma once
// Checks a written scan against the picture it was cut from, with code of its own
// (bilinear sampling), so that it does not repeat the cutter it checks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Image.h"
#include "JpegFile.h"
#include "PiecePlacement.h"

namespace scancheck {

inline double Bilinear(const ZMR::CImage<float>& im, double r, double c, int b)
{
    const int r0 = static_cast<int>(std::floor(r)), c0 = static_cast<int>(std::floor(c));
    const double fr = r - r0, fc = c - c0;
    auto at = [&](int rr, int cc) { return static_cast<double>(im(rr, cc, b)); };
    return (1 - fr) * ((1 - fc) * at(r0, c0) + fc * at(r0, c0 + 1)) +
           fr * ((1 - fc) * at(r0 + 1, c0) + fc * at(r0 + 1, c0 + 1));
}

// Mean absolute difference between the scan in `scanPath` and the source seen
// through its placement (moved by `shift` source pixels), with the recorded gain
// and offset applied.
inline double MismatchWithSource(const ZMR::CImage<float>& source, const std::string& scanPath,
                                 const scangen::PiecePlacement& p, double shift)
{
    ZMR::CImage<unsigned char> scan;
    ReadJPEG(scan, scanPath);
    EXPECT_EQ(scan.nRows(), p.rows) << scanPath;
    EXPECT_EQ(scan.nCols(), p.cols) << scanPath;
    if (scan.nRows() != p.rows || scan.nCols() != p.cols)
        return 1e9;
    double sum = 0.0;
    int count = 0;
    for (int r = 2; r < p.rows - 2; r += 2)
        for (int c = 2; c < p.cols - 2; c += 2) {
            double sr = 0, sc = 0;
            p.transform.Map(r, c, sr, sc);
            for (int b = 0; b < 3; ++b) {
                const double expected = p.gain * Bilinear(source, sr + shift, sc + shift, b) + p.offset;
                sum += std::fabs(scan(r, c, b) - std::fmin(255.0, std::fmax(0.0, expected)));
                ++count;
            }
        }
    return sum / count;
}

}  // namespace scancheck
