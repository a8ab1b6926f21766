/*
 * Produces a scanned piece in two steps. CutPiece maps each output pixel through the placement's
 * transform into the drawn picture and averages a separable Catmull-Rom neighbourhood there, first
 * along source rows and then across them. ApplyScannerResponse takes CutPiece's float result and
 * applies the placement's gain, offset and noise to store bytes.
 */
#include "PieceCutter.h"

#include <algorithm>
#include <cmath>

namespace scangen {

namespace {

// Wider filters than this would only blur a picture that is not worth cutting.
constexpr double kMaxFilterScale = 16.0;
// The filter reaches 2 × width on each side, 64 source pixels at width 16, plus one tap at each
// end for rounding.
constexpr int kMaxTaps = 2 * 2 * 16 + 2;

double CatmullRom(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0)
        return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// Taps and normalised weights of the filter centred on `position` along one axis.
int FilterTaps(double position, double width, int size, int* index, double* weight)
{
    // For example, position 10 and width 1 give taps 8 to 12. The weights at 8, 9, 11 and 12 are
    // all zero, so only 10 remains, with weight 1.
    const int first = static_cast<int>(std::ceil(position - 2.0 * width));
    const int last = static_cast<int>(std::floor(position + 2.0 * width));
    int count = 0;
    double sum = 0.0;
    for (int i = first; i <= last && count < kMaxTaps; ++i) {
        const double w = CatmullRom((position - i) / width);
        if (w == 0.0)
            continue;
        index[count] = std::min(size - 1, std::max(0, i));
        weight[count] = w;
        sum += w;
        ++count;
    }
    // Dividing by the sum keeps a flat area flat when the kernel is stretched.
    for (int i = 0; i < count; ++i)
        weight[i] /= sum;
    return count;
}

}  // namespace

void CutPiece(ZMR::CImage<float>& piece, const ZMR::CImage<float>& source, const PiecePlacement& placement)
{
    piece.Create(placement.rows, placement.cols, 3);
    if (source.nRows() == 0 || source.nCols() == 0)
        return;
    const int bands = std::min(3, source.nBands());
    // Width is 1 when the transform's source step is 1 or less, and never more than 16.
    const double width = std::min(kMaxFilterScale, std::max(1.0, placement.transform.SourceStep()));
    int rowIndex[kMaxTaps], colIndex[kMaxTaps];
    double rowWeight[kMaxTaps], colWeight[kMaxTaps];
    for (int r = 0; r < placement.rows; ++r) {
        float* out = piece.pixelReference(r, 0, 0);
        for (int c = 0; c < placement.cols; ++c, out += 3) {
            double sr = 0.0, sc = 0.0;
            placement.transform.Map(r, c, sr, sc);
            const int nr = FilterTaps(sr, width, source.nRows(), rowIndex, rowWeight);
            const int nc = FilterTaps(sc, width, source.nCols(), colIndex, colWeight);
            double sum[3] = {0.0, 0.0, 0.0};
            for (int i = 0; i < nr; ++i) {
                double line[3] = {0.0, 0.0, 0.0};
                for (int j = 0; j < nc; ++j) {
                    const float* p = source.pixelReference(rowIndex[i], colIndex[j], 0);
                    for (int b = 0; b < bands; ++b)
                        line[b] += colWeight[j] * p[b];
                }
                for (int b = 0; b < bands; ++b)
                    sum[b] += rowWeight[i] * line[b];
            }
            // A source with fewer than three bands fills the missing output bands from band 0.
            for (int b = 0; b < 3; ++b)
                out[b] = static_cast<float>(sum[b < bands ? b : 0]);
        }
    }
}

void ApplyScannerResponse(ZMR::CImage<unsigned char>& scan, const ZMR::CImage<float>& piece,
                          const PiecePlacement& placement, CScanRandom& random)
{
    scan.Create(piece.nRows(), piece.nCols(), piece.nBands());
    for (int i = 0; i < piece.nData(); ++i) {
        double value = placement.gain * piece[i] + placement.offset;
        // With zero noise no normal value is drawn, so the random stream is left untouched.
        if (placement.noise > 0.0)
            value += placement.noise * random.Normal();
        scan[i] = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, value))));
    }
}

}  // namespace scangen
