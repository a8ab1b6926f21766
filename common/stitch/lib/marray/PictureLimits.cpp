/*
 * Derives limits for pictures: the bounded drawing size of a section, and a refusal reason for a
 * header-declared size, which is empty when the size passes.
 */
#include "PictureLimits.h"

#include "Parameter.h"

int DrawImageDim(const CParameter& params)
{
    return static_cast<int>(params.GetInRange("drawImageDim", 16, 8000));
}

std::string PictureSizeProblem(std::int64_t rows, std::int64_t cols)
{
    const std::string size = std::to_string(cols) + " x " + std::to_string(rows);
    // Example: 20000 x 12000 makes 240 million pixels, which is over 200 million, so the reason
    // names 200 megapixels. A zero or negative side is reported as empty before that.
    if (rows <= 0 || cols <= 0)
        return "its header declares an empty picture of " + size + " pixels";
    // Both factors are below 2^32 wherever a header comes from: no overflow.
    if (rows > kMaxPicturePixels || cols > kMaxPicturePixels || rows * cols > kMaxPicturePixels)
        return "its header declares " + size + " pixels, more than the " +
               std::to_string(kMaxPicturePixels / 1000000) + " megapixels a picture may have";
    return "";
}
