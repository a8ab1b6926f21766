// A damaged or hostile PPM scan. Whatever the reader accepts must survive being
// written and read again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Image.h"
#include "PpmFile.h"
#include "ReadImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile scan(".ppm");
    static CFuzzInputFile copy(".ppm");
    const std::string& path = scan.Hold(data, size);

    ZMR::CImage<unsigned char> bytes;
    ReadPPM(bytes, path);
    if (!bytes.isEmpty()) {
        FUZZ_CHECK(bytes.m_nDims == 3 && bytes.nBands() == 3);
        WritePPM(bytes, copy.Path());
        ZMR::CImage<unsigned char> again;
        ReadPPM(again, copy.Path());
        FUZZ_CHECK(again.nRows() == bytes.nRows() && again.nCols() == bytes.nCols());
        FUZZ_CHECK(std::memcmp(again.m_pData, bytes.m_pData, static_cast<std::size_t>(bytes.nData())) == 0);
    }

    ZMR::CImage<float> image;
    ReadImage(image, path);
    FUZZ_CHECK(image.nData() == bytes.nData());
    return 0;
}
