#pragma once
// Keypoints found on flat colour sit where a coarse level saw a blob or a corner,
// a pixel or a few from where the same level of the other scan saw it. Matches that
// far off are dropped, and a long overlap is then held by a few matches in one
// corner of it, whose turn and scale, carried to the scan's far end, bend a long
// sweep. Here a matched point is moved onto the very spot its match shows, by
// aligning the two scans' pixels round them, so that precise matches cover the
// whole overlap.

#include <algorithm>
#include <vector>

#include "Matrix.h"
#include "Array.h"

// A scan's gray values as the detector saw them (reduced), one byte each.
struct GrayScan {
    int rows = 0;
    int cols = 0;
    float toFull = 1.0f;  // full-size pixels per pixel here
    float offset = 0.0f;  // the full-size position of pixel 0 here
    std::vector<unsigned char> pixels;
    // The pixels that take in a value at a light or dark end of any band, where a
    // scan's own gain may have cut it off, and their neighbours: a bit each, rows of
    // ClipRowBytes(); empty where none were looked for.
    std::vector<unsigned char> clipped;

    float Local(float full) const { return (full - offset) / toFull; }
    int ClipRowBytes() const { return (cols + 7) / 8; }
    bool Clipped(int row, int col) const
    {
        return !clipped.empty() &&
               ((clipped[static_cast<std::size_t>(row) * ClipRowBytes() + (col >> 3)] >> (col & 7)) & 1) != 0;
    }
    void MarkClipped(int row, int col)
    {
        clipped[static_cast<std::size_t>(row) * ClipRowBytes() + (col >> 3)] |=
            static_cast<unsigned char>(1u << (col & 7));
    }
    float Full(float local) const { return local * toFull + offset; }

    // Bilinear; false outside the pixel centres.
    bool Sample(float row, float col, float& value) const;
};

// Inline: a window reads a thousand of them.
inline bool GrayScan::Sample(float row, float col, float& value) const
{
    if (rows < 2 || cols < 2 ||
        !(row >= 0.0f && col >= 0.0f && row <= static_cast<float>(rows - 1) && col <= static_cast<float>(cols - 1)))
        return false;
    // The last row and column interpolate from the one before.
    const int r = std::min(static_cast<int>(row), rows - 2);
    const int c = std::min(static_cast<int>(col), cols - 2);
    const float fr = row - static_cast<float>(r), fc = col - static_cast<float>(c);
    const unsigned char* p = pixels.data() + static_cast<std::size_t>(r) * cols + c;
    const float top = p[0] + fc * (static_cast<float>(p[1]) - p[0]);
    const float bottom = p[cols] + fc * (static_cast<float>(p[cols + 1]) - p[cols]);
    value = top + fr * (bottom - top);
    return true;
}

// A scan's gray values as detected, then halved and halved again: a point in flat
// colour is aligned on the first level whose window takes in a corner.
using GrayPyramid = std::vector<GrayScan>;

// Each pixel the mean of four of fine's.
GrayScan HalveGray(const GrayScan& fine);

// The levels of the pyramid above the first, which the caller has filled.
void BuildGrayPyramid(GrayPyramid& pyramid);

// The level whose pixels lie nearest to toFull full-size pixels apart (a pyramid
// that is not empty).
const GrayScan& LevelNear(const GrayPyramid& pyramid, float toFull);

// Moves the positions in `to` of the matches listed in `which` (columns of `from` and
// `to`, full-size (row, column) in scans k and l) onto the spot their position in
// `from` shows, where the pixels round both fix one position in both directions and
// agree closely; model maps k onto l (a similarity, or a homography up to scale), for
// the turn and scale.
// Returns how many moved.
int AlignMatches(CMatrix<float>& to, const CMatrix<float>& from, const CZMRArray<int>& which,
                 const CMatrix<float>& model, const GrayPyramid& fromScan, const GrayPyramid& toScan);
