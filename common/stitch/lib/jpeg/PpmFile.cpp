#include "PpmFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "ArrayConvert.h"
#include "ColourBytes.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "PictureLimits.h"
#include "PendingFile.h"

namespace {

constexpr int kByteMaximum = 255;
constexpr int kLargestMaximum = 65535;
// Beyond any size or maximum the reader takes: a longer number is refused as it is.
constexpr long long kNumberCap = 1LL << 40;

void ReportUnreadable()
{
    EngineLogf("ReadPPM -- cannot read PPM file\n");
}

[[noreturn]] void ThrowDamaged(FILE* file, const std::string& fileName, const std::string& cause)
{
    std::fclose(file);
    const std::string text = fileName + ": " + cause;
    EngineLogf("%s\n", text.c_str());
    throw CEngineError(text);
}

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }

// A comment runs from "#" to the end of its line; `c` is the character after it.
int SkipComment(FILE* file)
{
    int c = std::fgetc(file);
    while (c != EOF && !IsLineEnd(c))
        c = std::fgetc(file);
    return c;
}

// The next number of the header: white space and comments before it are skipped, as
// the format allows them between any two items. A sign is read, so that a negative
// size is refused as a size. False when there is no number.
bool ReadHeaderNumber(FILE* file, long long& number)
{
    int c = std::fgetc(file);
    while (c != EOF && (std::isspace(c) || c == '#'))
        c = c == '#' ? SkipComment(file) : std::fgetc(file);
    const bool negative = c == '-';
    if (negative || c == '+')
        c = std::fgetc(file);
    if (!std::isdigit(c))
        return false;
    number = 0;
    for (; std::isdigit(c); c = std::fgetc(file))
        number = std::min(kNumberCap, number * 10 + (c - '0'));
    if (negative)
        number = -number;
    // The item ends at white space or a comment; the raster's delimiter is left to the caller.
    if (c != EOF)
        std::ungetc(c, file);
    return c == EOF || std::isspace(c) || c == '#';
}

struct PpmHeader {
    int cols = 0, rows = 0, maxValue = 0;
};

// Reads the header up to the raster; the reason it cannot be trusted, or empty.
std::string ReadHeader(FILE* file, PpmHeader& header)
{
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6')
        return "not a binary PPM file (it does not start with P6)";
    const std::string unreadable = "its PPM header cannot be read";
    long long cols = 0, rows = 0;
    if (!ReadHeaderNumber(file, cols) || !ReadHeaderNumber(file, rows))
        return unreadable;
    const std::string size = PictureSizeProblem(rows, cols);
    if (!size.empty())
        return size;
    header.cols = static_cast<int>(cols);
    header.rows = static_cast<int>(rows);
    long long maxValue = 0;
    if (!ReadHeaderNumber(file, maxValue))
        return unreadable;
    if (maxValue < 1 || maxValue > kLargestMaximum)
        return "its maximum sample value " + std::to_string(maxValue) + " is not one of 1 to 65535";
    if (maxValue > kByteMaximum)
        return "it holds 16-bit samples (maximum value " + std::to_string(maxValue) +
               "); only PPM files of 8 bits a sample can be read";
    header.maxValue = static_cast<int>(maxValue);
    // One white-space character ends the header; a comment may come before it.
    const int delimiter = std::fgetc(file);
    if (delimiter == '#')
        SkipComment(file);
    return "";
}

// Bytes of the file after the current place; -1 for a file of no fixed size.
std::int64_t BytesLeft(FILE* file)
{
    struct stat info {};
    const long here = std::ftell(file);
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || here < 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size) - here;
}

// Samples of a file whose maximum is below 255 stretched to 0..255; false when one
// lies above the maximum.
bool ScaleToBytes(ZMR::CImage<unsigned char>& image, int maxValue)
{
    if (maxValue == kByteMaximum)
        return true;
    unsigned char table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<unsigned char>(v > maxValue ? 0 : (v * kByteMaximum + maxValue / 2) / maxValue);
    for (int i = 0; i < image.nData(); ++i) {
        if (image.m_pData[i] > maxValue)
            return false;
        image.m_pData[i] = table[image.m_pData[i]];
    }
    return true;
}

}  // namespace

void WritePPM(const ZMR::CImage<unsigned char>& image, const std::string& fileName)
{
    try {
        CPendingFile file(fileName, LinkAtTarget::Refuse);
        std::fprintf(file.Stream(), "P6\n%d %d\n255\n", image.nCols(), image.nRows());
        const std::size_t count = static_cast<std::size_t>(image.nData());
        if (count > 0)
            std::fwrite(image.m_pData, 1, count, file.Stream());
        file.Commit();
    } catch (const CEngineError& error) {
        const std::string message = std::string("WritePPM -- ") + error.what();
        EngineLogf("%s\n", message.c_str());
        throw CEngineError(message);
    }
}

void ReadPPM(ZMR::CImage<unsigned char>& image, const std::string& fileName)
{
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        ReportUnreadable();
        return;
    }
    PpmHeader header;
    const std::string problem = ReadHeader(file, header);
    if (!problem.empty())
        ThrowDamaged(file, fileName, problem);
    const std::int64_t rasterBytes = static_cast<std::int64_t>(header.cols) * header.rows * 3;
    const std::int64_t present = BytesLeft(file);
    // Checked before any allocation: a header may announce far more than the file holds.
    if (present < 0)
        ThrowDamaged(file, fileName, "not a regular file");
    if (present < rasterBytes)
        ThrowDamaged(file, fileName,
                     "cut short: it holds " + std::to_string(present) + " of the " + std::to_string(rasterBytes) +
                         " bytes of pixels its header announces");
    ZMR::CImage<unsigned char> read;
    try {
        read.CreateForOverwrite(header.rows, header.cols, 3);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    const std::size_t count = static_cast<std::size_t>(read.nData());
    if (std::fread(read.m_pData, 1, count, file) != count)
        ThrowDamaged(file, fileName, "its pixels cannot be read");
    if (!ScaleToBytes(read, header.maxValue))
        ThrowDamaged(file, fileName,
                     "damaged: a sample lies above the maximum value " + std::to_string(header.maxValue));
    std::fclose(file);
    image = std::move(read);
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
