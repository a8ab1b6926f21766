// Raw array files: the renderer's parked pixels, and any scan named without an
// extension or with ".im". Whatever the reader accepts must survive being written
// and read again bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

    // A row window of the file holds exactly those elements of the whole read.
    std::vector<float> window;
    std::vector<int> dims;
    const int last = array.m_nDims > 0 && array.m_pDims[0] > 0 ? array.m_pDims[0] - 1 : 0;
    if (ReadRows(window, dims, path, last, 1)) {
        FUZZ_CHECK(static_cast<int>(dims.size()) == array.m_nDims && dims[0] == 1);
        std::size_t rowElements = 1;
        for (int i = 1; i < array.m_nDims; ++i) {
            FUZZ_CHECK(dims[i] == array.m_pDims[i]);
            rowElements *= static_cast<std::size_t>(dims[i]);
        }
        FUZZ_CHECK(window.size() == rowElements);
        if (rowElements > 0)
            FUZZ_CHECK(std::memcmp(window.data(), array.m_pData + rowElements * last, sizeof(float) * rowElements) == 0);
    }

    ZMR::CImage<float> image;
    try {
        ReadImage(image, path);
    } catch (const CEngineError&) {
    }
    FUZZ_CHECK(image.nData() == array.nData());
    return 0;
}
