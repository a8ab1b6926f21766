// A damaged or hostile scan: the JPEG reader; a scan's reduced level, made while it
// decodes, against the decoded picture smoothed and halved; and the stitched
// picture's writer, which reads the first scan's header for its pixel density.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Convolve.h"
#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Image.h"
#include "ImageFile.h"
#include "JpegFile.h"
#include "JpegWithHeader.h"
#include "ReadImage.h"
#include "Resample.h"

constexpr long long kMaxPixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile scan(".jpg");
    static CFuzzInputFile picture(".jpg");
    const std::string& path = scan.Hold(data, size);

    // Time goes with the pixels a header announces, whatever the file holds: large
    // pictures make the runs slow without reaching any other code.
    int rows = 0, cols = 0;
    if (ReadJPEGSize(path, rows, cols) && static_cast<long long>(rows) * cols > kMaxPixels)
        return 0;

    ZMR::CImage<float> image;
    try {
        ReadImage(image, path);
        FUZZ_CHECK(image.isEmpty() || (image.m_nDims == 3 && image.nBands() == 3 && image.nRows() > 0 &&
                                       image.nCols() > 0));
    } catch (const CEngineError&) {
    }

    if (!image.isEmpty()) {
        const int minSize = 1 + (size > 0 ? data[size - 1] % 8 : 0);
        CImageFile<float> entry;
        entry.Create(path);
        entry.GetMinSize(minSize);
        ZMR::CImage<float> expected = image;
        while (std::min(expected.nRows(), expected.nCols()) >= 2 * minSize) {
            ConvolveGaussian(expected, 0.5f);
            DownSample2_3x3(expected);
        }
        FUZZ_CHECK(entry.m_image.nRows() == expected.nRows() && entry.m_image.nCols() == expected.nCols() &&
                   entry.m_image.nBands() == 3);
        FUZZ_CHECK(std::memcmp(entry.m_image.m_pData, expected.m_pData, sizeof(float) * expected.nData()) == 0);
        FUZZ_CHECK(entry.OriginalSize().nData() == 3 && entry.OriginalSize()[0] == image.nRows() &&
                   entry.OriginalSize()[1] == image.nCols());
    }

    unsigned char rgb[2 * 3 * 3] = {};
    try {
        if (write_JPEG_file_wExifHeader(picture.Path().c_str(), path.c_str(), rgb, 3, 2, 98, 0.5f)) {
            ZMR::CImage<unsigned char> written;
            ReadJPEG(written, picture.Path());
            FUZZ_CHECK(written.nRows() == 2 && written.nCols() == 3);
        }
    } catch (const CEngineError&) {
    }
    return 0;
}
