/*
 * Searches a mask for a rectangle of set entries, keeping the greatest area found, and returns it
 * as [top row, left column, bottom row, right column]. Two in-place prefix passes turn a copy of
 * the mask into a summed-area table. Each column's first and last non-zero rows bound the row span
 * tried for each pair of columns. FindLargestRect shrinks that span until its edge rows are
 * covered, then checks the whole interior with four table lookups.
 */
#include <vector>

#include "Render.h"

namespace {

// Running sum along each row in place: a row 1 0 1 becomes 1 1 2.
void IntegralRows(ZMR::CImage<int>& im)
{
    const int rows = im.nRows(), cols = im.nCols();
    for (int r = 0; r < rows; ++r) {
        int* line = im.pixelReference(r, 0, 0);
        for (int c = 1; c < cols; ++c)
            line[c] += line[c - 1];
    }
}

// Each row gets the finished row above it added, so after IntegralRows every entry holds the sum
// of everything above and left of it, itself included.
void IntegralCols(ZMR::CImage<int>& im)
{
    const int rows = im.nRows(), cols = im.nCols();
    for (int r = 1; r < rows; ++r) {
        int* line = im.pixelReference(r, 0, 0);
        const int* above = im.pixelReference(r - 1, 0, 0);
        for (int c = 0; c < cols; ++c)
            line[c] += above[c];
    }
}

void IntegralRows(ZMR::CImage<int>& out, const ZMR::CImage<int>& in)
{
    out = in;
    IntegralRows(out);
}

void IntegralCols(ZMR::CImage<int>& out, const ZMR::CImage<int>& in)
{
    out = in;
    IntegralCols(out);
}

void FirstNonZeroCols(std::vector<int>& first, const ZMR::CImage<int>& im)
{
    first.assign(im.nCols(), -1);
    for (int c = 0; c < im.nCols(); ++c)
        for (int r = 0; r < im.nRows(); ++r)
            if (im(r, c, 0) != 0) {
                first[c] = r;
                break;
            }
}

void LastNonZeroCols(std::vector<int>& last, const ZMR::CImage<int>& im)
{
    last.assign(im.nCols(), -1);
    for (int c = 0; c < im.nCols(); ++c)
        for (int r = im.nRows() - 1; r >= 0; --r)
            if (im(r, c, 0) != 0) {
                last[c] = r;
                break;
            }
}

}  // namespace

CZMRArray<int> CRender::FindLargestRect(const ZMR::CImage<int>& mask)
{
    const int rows = mask.nRows(), cols = mask.nCols();
    ZMR::CImage<int> rowSums, sums;
    IntegralRows(rowSums, mask);
    IntegralCols(sums, rowSums);
    std::vector<int> top, bottom;
    FirstNonZeroCols(top, mask);
    LastNonZeroCols(bottom, mask);

    CZMRArray<int> rect(4);
    // When no rectangle beats area 1, the 1-by-1 rectangle at the centre is returned: 8 rows and
    // 10 columns give [4, 5, 5, 6].
    rect[0] = rows / 2;
    rect[1] = cols / 2;
    rect[2] = rows / 2 + 1;
    rect[3] = cols / 2 + 1;
    int bestArea = 1;

    const auto coveredRow = [&](int r, int i, int k) {
        // Counts row r over columns i+1 to k only; for a mask of 0s and 1s it is true when all of
        // them are set.
        return rowSums(r, k, 0) - rowSums(r, i, 0) == k - i;
    };
    for (int i = 0; i < cols; ++i) {
        for (int k = cols - 1; k > i; --k) {
            int j = top[i] > top[k] ? top[i] : top[k];
            int b = bottom[i] < bottom[k] ? bottom[i] : bottom[k];
            if (j < 0 || b < 0)
                continue;
            // Skips a column pair whose widest row span cannot reach the best area so far.
            if ((b - j) * (k - i) < bestArea)
                continue;
            while (j < b && !coveredRow(j, i, k))
                ++j;
            while (j < b && !coveredRow(b, i, k))
                --b;
            const int area = (b - j) * (k - i);
            // The four lookups total rows j+1 to b and columns i+1 to k, which matches the area
            // only when every entry there is set in a 0/1 mask; with >= a later pair of equal area
            // replaces an earlier one.
            if (area >= bestArea && sums(b, k, 0) + sums(j, i, 0) - sums(j, k, 0) - sums(b, i, 0) == area) {
                rect[0] = j;
                rect[1] = i;
                rect[2] = b;
                rect[3] = k;
                bestArea = area;
            }
        }
    }
    return rect;
}
