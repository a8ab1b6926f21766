// Raw array files: the renderer's parked pixels, and any scan named without an
// extension or with ".im". Whatever the reader accepts must survive being written
// and read again bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ArrayIO.h"
#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Image.h"
#include "ReadImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile file(".im");
    static CFuzzInputFile copy(".im");
    const std::string& path = file.Hold(data, size);

    CZMRArray<float> array;
    Read<float>(array, path);
    if (!array.isEmpty()) {
        Write<float>(array, copy.Path());
        CZMRArray<float> again;
        Read<float>(again, copy.Path());
        FUZZ_CHECK(again.m_nDims == array.m_nDims && again.m_nData == array.m_nData);
        FUZZ_CHECK(std::memcmp(again.m_pDims, array.m_pDims, sizeof(int) * array.m_nDims) == 0);
        FUZZ_CHECK(std::memcmp(again.m_pData, array.m_pData, sizeof(float) * array.m_nData) == 0);
    }

    ZMR::CImage<float> image;
    try {
        ReadImage(image, path);
    } catch (const CEngineError&) {
    }
    FUZZ_CHECK(image.nData() == array.nData());
    return 0;
}
