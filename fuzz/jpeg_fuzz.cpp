// A damaged or hostile scan: the JPEG reader, and the stitched picture's writer,
// which reads the first scan's header for its pixel density.

#include <cstddef>
#include <cstdint>

#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Image.h"
#include "JpegFile.h"
#include "JpegWithHeader.h"
#include "ReadImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile scan(".jpg");
    static CFuzzInputFile picture(".jpg");
    const std::string& path = scan.Hold(data, size);

    ZMR::CImage<float> image;
    try {
        ReadImage(image, path);
        FUZZ_CHECK(image.isEmpty() || (image.m_nDims == 3 && image.nBands() == 3 && image.nRows() > 0 &&
                                       image.nCols() > 0));
    } catch (const CEngineError&) {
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
