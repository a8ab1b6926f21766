#include "PpmFile.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ArrayConvert.h"
#include "ColourBytes.h"
#include "EngineError.h"
#include "UnfinishedFile.h"

namespace {

constexpr int kLineLength = 200;
constexpr int kMaxSkippedLines = 10;

void ReportUnreadable()
{
    std::fprintf(stderr, "ReadPPM -- cannot read PPM file\n");
}

bool ReadLine(FILE* file, char* line)
{
    return std::fgets(line, kLineLength, file) != nullptr;
}

// A cut-off file still reads, its missing bytes 0; but a header announcing far more
// raster than the file holds is damaged, and believing it would cost gigabytes for a
// picture of nothing.
bool RasterMostlyPresent(FILE* file, std::int64_t rasterBytes)
{
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, start, SEEK_SET) != 0)
        return false;
    return 2 * static_cast<std::int64_t>(end - start) >= rasterBytes;
}

// Reads the header up to the raster; false when it is not one we can trust.
bool ReadHeader(FILE* file, int& cols, int& rows)
{
    char line[kLineLength];
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6')
        return false;
    if (!ReadLine(file, line))
        return false;
    if (std::strcmp(line, "\n") == 0 && !ReadLine(file, line))
        return false;
    for (int skipped = 0; !std::isdigit(static_cast<unsigned char>(line[0])); ++skipped) {
        if (skipped == kMaxSkippedLines || !ReadLine(file, line))
            return false;
    }
    if (std::sscanf(line, "%d %d", &cols, &rows) != 2 || cols <= 0 || rows <= 0)
        return false;
    if (static_cast<std::int64_t>(cols) * rows * 3 > INT_MAX)
        return false;
    int maxValue = 0;
    if (std::fscanf(file, "%d", &maxValue) != 1)
        return false;
    std::fgetc(file);
    return RasterMostlyPresent(file, static_cast<std::int64_t>(cols) * rows * 3);
}

}  // namespace

void WritePPM(const ZMR::CImage<unsigned char>& image, const std::string& fileName)
{
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "WritePPM -- cannot create %s\n", fileName.c_str());
        throw CEngineError("WritePPM -- cannot create " + fileName);
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.nCols(), image.nRows());
    const std::size_t count = static_cast<std::size_t>(image.nData());
    const bool written = count == 0 || std::fwrite(image.m_pData, 1, count, file) == count;
    if (std::fclose(file) != 0 || !written) {
        RemoveUnfinishedFile(fileName);
        std::fprintf(stderr, "WritePPM -- cannot write %s\n", fileName.c_str());
        throw CEngineError("WritePPM -- cannot write " + fileName);
    }
}

void ReadPPM(ZMR::CImage<unsigned char>& image, const std::string& fileName)
{
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        ReportUnreadable();
        return;
    }
    int cols = 0;
    int rows = 0;
    if (!ReadHeader(file, cols, rows)) {
        ReportUnreadable();
        std::fclose(file);
        return;
    }
    try {
        image.Create(rows, cols, 3);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fread(image.m_pData, 1, static_cast<std::size_t>(image.nData()), file);
    std::fclose(file);
}

namespace {

template <class T>
void ReadPPMAs(ZMR::CImage<T>& image, const std::string& fileName)
{
    ZMR::CImage<unsigned char> bytes;
    ReadPPM(bytes, fileName);
    if (!bytes.isEmpty())
        Convert(image, bytes);
}

}  // namespace

void ReadPPM(ZMR::CImage<int>& image, const std::string& fileName)
{
    ReadPPMAs(image, fileName);
}

void ReadPPM(ZMR::CImage<float>& image, const std::string& fileName)
{
    ReadPPMAs(image, fileName);
}

void WritePPM(const ZMR::CImage<int>& image, const std::string& fileName)
{
    WritePPM(ColourBytes(image), fileName);
}

void WritePPM(const ZMR::CImage<float>& image, const std::string& fileName)
{
    WritePPM(ColourBytes(image), fileName);
}

void WritePPM(const CMatrix<float>& matrix, const std::string& fileName)
{
    WritePPM(ZMR::CImage<float>(matrix), fileName);
}
