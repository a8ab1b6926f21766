// A damaged or hostile PPM scan. What the reader accepts must survive being written and
// read again unchanged; what it refuses it refuses with its own error, naming the file,
// and the image it was to fill stays as it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Image.h"
#include "PpmFile.h"
#include "ReadImage.h"

namespace {

// A small picture that no reader would leave behind by chance.
template <class T>
ZMR::CImage<T> Sentinel()
{
    ZMR::CImage<T> image(2, 1, 3);
    for (int i = 0; i < image.nData(); ++i)
        image.m_pData[i] = static_cast<T>(7 * i + 3);
    return image;
}

template <class T>
bool SameImage(const ZMR::CImage<T>& a, const ZMR::CImage<T>& b)
{
    return a.m_nDims == b.m_nDims && a.nRows() == b.nRows() && a.nCols() == b.nCols() && a.nBands() == b.nBands() &&
           std::memcmp(a.m_pData, b.m_pData, sizeof(T) * static_cast<std::size_t>(a.nData())) == 0;
}

// The refusal's text, or nothing when the reader accepted the file.
template <class T, class Read>
std::optional<std::string> Refusal(ZMR::CImage<T>& image, const std::string& path, Read read)
{
    const ZMR::CImage<T> before = image;
    try {
        read(image, path);
        return std::nullopt;
    } catch (const CEngineError& error) {
        FUZZ_CHECK(SameImage(image, before));
        FUZZ_CHECK(std::string(error.what()).find(path) != std::string::npos);
        return std::string(error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzInputFile scan(".ppm");
    static CFuzzInputFile copy(".ppm");
    const std::string& path = scan.Hold(data, size);

    ZMR::CImage<unsigned char> bytes = Sentinel<unsigned char>();
    const bool refused = Refusal(bytes, path, [](auto& image, const std::string& name) { ReadPPM(image, name); })
                             .has_value();
    if (!refused) {
        FUZZ_CHECK(bytes.m_nDims == 3 && bytes.nBands() == 3 && bytes.nRows() > 0 && bytes.nCols() > 0);
        WritePPM(bytes, copy.Path());
        ZMR::CImage<unsigned char> again;
        ReadPPM(again, copy.Path());
        FUZZ_CHECK(SameImage(again, bytes));
    }

    // The scan reader takes the same file the same way, as floats.
    ZMR::CImage<float> image = Sentinel<float>();
    FUZZ_CHECK(Refusal(image, path, [](auto& into, const std::string& name) { ReadImage(into, name); })
                   .has_value() == refused);
    if (!refused) {
        FUZZ_CHECK(image.nRows() == bytes.nRows() && image.nCols() == bytes.nCols() && image.nBands() == 3);
        for (int i = 0; i < bytes.nData(); ++i)
            FUZZ_CHECK(image.m_pData[i] == static_cast<float>(bytes.m_pData[i]));
    }
    return 0;
}
