/*
 * Cuts the output into square blocks and crops the finished picture to the largest rectangle the
 * coverage mask fills. CropToCoverage converts the mask to int and shrinks it with ReduceCropMask
 * until both sides are under 1024. It then searches the small mask, scales the rectangle back by
 * the returned factor and clamps it to the output before selecting it.
 */
#include "RenderCrop.h"

#include <algorithm>
#include <cstdio>

#include "ArrayFun.h"
#include "EngineLog.h"
#include "ImageFun.h"
#include "LogTime.h"
#include "Render.h"

std::vector<CZMRArray<int>> OutputBlocks(int height, int width, int side)
{
    std::vector<CZMRArray<int>> blocks;
    // Ceiling division: height 1000 with side 256 gives 4 block rows, the last covering rows 768
    // to 999.
    const int blockRows = (height + side - 1) / side, blockCols = (width + side - 1) / side;
    for (int p = 0; p < blockRows; ++p)
        for (int q = 0; q < blockCols; ++q) {
            CZMRArray<int> block(4);
            block[0] = p * side;
            block[1] = q * side;
            block[2] = std::min(height - 1, (p + 1) * side - 1);
            block[3] = std::min(width - 1, (q + 1) * side - 1);
            blocks.push_back(block);
        }
    return blocks;
}

int ReduceCropMask(ZMR::CImage<int>& mask)
{
    int factor = 1;
    ZMR::CImage<int> half;
    // A mask of 3000 x 800 halves twice, to about 750 x 200, and the function returns 4.
    while (mask.nRows() >= 1024 || mask.nCols() >= 1024) {
        // Integer halving truncates, so a pixel next to an uncovered one drops out.
        DownSample2_3x3(half, mask);
        mask = std::move(half);
        factor *= 2;
    }
    return factor;
}

void CRender::CropToCoverage(ZMR::CImage<unsigned char>& out, const ZMR::CImage<unsigned char>& mask)
{
    logTime(false);
    EngineLogf("[ Find Largest Crop Rectangle ]\n");
    ZMR::CImage<int> cropMask;
    Convert(cropMask, mask);
    const int factor = ReduceCropMask(cropMask);
    CZMRArray<int> rect = FindLargestRect(cropMask);
    for (int k = 0; k < 4; ++k)
        rect[k] *= factor;
    EngineLogf(" Crop rectangle = %s", rect.Dump().c_str());
    // An output with hardly any coverage keeps the search's starting rectangle,
    // which may reach past a one-pixel edge.
    const int lastRow = out.nRows() - 1, lastCol = out.nCols() - 1;
    const int row0 = std::clamp(rect[0], 0, lastRow), col0 = std::clamp(rect[1], 0, lastCol);
    const int row1 = std::clamp(rect[2], row0, lastRow), col1 = std::clamp(rect[3], col0, lastCol);
    ZMR::CImage<unsigned char> cropped;
    Select(cropped, out, row0, col0, row1, col1);
    out = std::move(cropped);
}
