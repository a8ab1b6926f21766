/*
 * Reads and writes CZMRArray, CMatrix and vector values as text and as raw binary files of 32-bit
 * values. The text reader checks the dimension count and extents and collects every element before
 * it shapes the array; any failure inside it clears the array. The raw readers share OpenRaw,
 * which admits only a regular file with a sane head and a size equal to the head plus four bytes
 * per element. Read then shapes and fills the array, while ReadRows seeks straight to a window of
 * rows. Write builds the file through CPendingFile and WriteRaw.
 */
#include "ArrayIO.h"

#include <cstdint>
#include <cstdio>

#include "EngineError.h"
#include "EngineLog.h"
#include "RuntimeShims.h"
#include "PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marray_detail {

// Logs the message, then adds failbit to the stream's state, so a caller testing the stream sees
// the read as failed.
void ReportBadText(std::istream& s, const std::string& what)
{
    EngineLogf("Could not read %s\n", what.c_str());
    s.setstate(std::ios::failbit);
}

}  // namespace marray_detail

namespace {

// No array the engine writes has more dims than this; more means corrupt input.
constexpr int kMaxDims = 64;

// Extents and then elements are written in flat order, each followed by a blank. A 2×3 array gives
// "2", then "2 3 ", then six elements.
template <class T>
std::ostream& WriteArray(std::ostream& s, const CZMRArray<T>& a)
{
    marray_detail::ClassicNumbers classic(s);
    s << a.m_nDims << "\n";
    for (int i = 0; i < a.m_nDims; ++i)
        s << a.m_pDims[i] << " ";
    s << "\n";
    for (int i = 0; i < a.m_nData; ++i)
        s << a.m_pData[i] << " ";
    s << "\n";
    return s;
}

template <class T>
std::istream& ReadArray(std::istream& s, CZMRArray<T>& a)
{
    // A stream that has already failed leaves the array as it was, and no error is logged.
    if (!s)
        return s;
    marray_detail::ClassicNumbers classic(s);
    // Every error below returns through this lambda, so the array is cleared and the stream failed
    // on each of them.
    auto fail = [&](const std::string& what) -> std::istream& {
        a.Clear();
        marray_detail::ReportBadText(s, "array text: " + what);
        return s;
    };
    int nDims = 0;
    if (!(s >> nDims))
        return fail("no number of dimensions");
    // The upper bound also keeps the fixed dims buffer below in range.
    if (nDims < 0 || nDims > kMaxDims)
        return fail("bad number of dimensions " + std::to_string(nDims));
    int dims[kMaxDims];
    for (int i = 0; i < nDims; ++i) {
        if (!(s >> dims[i]))
            return fail(std::to_string(nDims) + " extents announced, " + std::to_string(i) + " read");
        if (dims[i] < 0)
            return fail("negative extent " + std::to_string(dims[i]));
    }
    if (!marray_detail::ShapeFits(dims, nDims))
        return fail("extents too large for an array");
    // Zero dimensions means zero elements, not one, so "0" with an empty extents line reads as an
    // empty array. Any zero extent also makes count 0.
    std::int64_t count = nDims > 0 ? 1 : 0;
    for (int i = 0; i < nDims; ++i)
        count *= dims[i];
    // Elements are collected before the array is shaped, so a corrupt extent
    // costs no more memory than the text actually holds.
    std::vector<T> elements;
    for (std::int64_t i = 0; i < count; ++i) {
        T value{};
        if (!(s >> value))
            return fail(std::to_string(count) + " elements announced, " + std::to_string(i) + " read");
        elements.push_back(value);
    }
    // The array is shaped only after every announced element has arrived.
    a.Create(dims, nDims);
    for (std::size_t i = 0; i < elements.size(); ++i)
        a.m_pData[i] = elements[i];
    return s;
}

template <class T>
std::istream& ReadMatrix(std::istream& s, CMatrix<T>& m)
{
    // Make2D runs on whatever the read produced, including the cleared array left by a failure.
    ReadArray<T>(s, m);
    m.Make2D();
    return s;
}

}  // namespace

// Only float and int arrays have text operators. ReadArray and WriteArray are in an unnamed
// namespace, so no other element type can reach them.
std::ostream& operator<<(std::ostream& s, const CZMRArray<float>& a) { return WriteArray(s, a); }
std::ostream& operator<<(std::ostream& s, const CZMRArray<int>& a) { return WriteArray(s, a); }
std::istream& operator>>(std::istream& s, CZMRArray<float>& a) { return ReadArray(s, a); }
std::istream& operator>>(std::istream& s, CZMRArray<int>& a) { return ReadArray(s, a); }
std::istream& operator>>(std::istream& s, CMatrix<float>& m) { return ReadMatrix(s, m); }
std::istream& operator>>(std::istream& s, CMatrix<int>& m) { return ReadMatrix(s, m); }

// Each vector type gets one out-of-line instance of the header templates here.
std::ostream& operator<<(std::ostream& s, const std::vector<int>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<float>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<bool>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<std::string>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<CZMRArray<int>>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<CMatrix<float>>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<CMatrix<int>>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<std::vector<int>>& v) { return WriteVector(s, v); }
std::ostream& operator<<(std::ostream& s, const std::vector<std::vector<CMatrix<int>>>& v) { return WriteVector(s, v); }

std::istream& operator>>(std::istream& s, std::vector<int>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<float>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<bool>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<std::string>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<CZMRArray<int>>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<CMatrix<float>>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<CMatrix<int>>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<std::vector<int>>& v) { return ReadVector(s, v); }
std::istream& operator>>(std::istream& s, std::vector<std::vector<CMatrix<int>>>& v) { return ReadVector(s, v); }

// OpenRaw and ReadRows count four bytes per value, so the format depends on these sizes.
static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4, "raw array files hold 32-bit values");

template <class T>
bool WriteRaw(const CZMRArray<T>& a, FILE* file)
{
    // The count and extents are narrowed to int32 before writing, so the head's layout does not
    // depend on the width of int.
    const std::int32_t nDims = a.m_nDims;
    bool written = std::fwrite(&nDims, sizeof nDims, 1, file) == 1;
    for (int i = 0; written && i < a.m_nDims; ++i) {
        const std::int32_t extent = a.m_pDims[i];
        written = std::fwrite(&extent, sizeof extent, 1, file) == 1;
    }
    // An empty array writes its head only.
    if (written && a.m_nData > 0)
        written = std::fwrite(a.m_pData, sizeof(T), static_cast<std::size_t>(a.m_nData), file) ==
                  static_cast<std::size_t>(a.m_nData);
    // fflush runs even after a failed write, because it stands first in the expression. The result
    // is true only when every write and the flush succeeded.
    return std::fflush(file) == 0 && written;
}

template <class T>
void Write(const CZMRArray<T>& a, std::string name)
{
    // A CEngineError raised while the file is being made or committed is logged with the file name
    // and then rethrown as a new CEngineError carrying that message.
    try {
        CPendingFile file(name, LinkAtTarget::Refuse);
        WriteRaw(a, file.Stream());
        file.Commit();
    } catch (const CEngineError& error) {
        const std::string message = std::string("Write<float> -- could not write file ") + name + ": " + error.what();
        EngineLogf("%s\n", message.c_str());
        throw CEngineError(message);
    }
}

namespace {

// Opens a raw array file and reads its head; the file is left at the first element.
// A file whose head or size is wrong is reported, closed and gives nullptr.
FILE* OpenRaw(const std::string& name, std::vector<int>& dims)
{
    // Without blocking on a pipe put where a temporary file was.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only a regular file goes on. A directory, pipe or device gets no stream, and its descriptor
    // is closed below. The descriptor is also closed when fstat or fdopen fails.
    struct stat info {};
    FILE* file = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            ::close(fd);
        EngineLogf("Read<float> -- could not open file %s\n", name.c_str());
        return nullptr;
    }
    // Closing the stream also releases the descriptor it took over from fdopen.
    auto damaged = [&](const char* why) -> FILE* {
        std::fclose(file);
        EngineLogf("Read<float> -- %s is not a raw array file: %s\n", name.c_str(), why);
        return nullptr;
    };
    // The size is found by seeking to the end, and the file is then rewound to read the head.
    std::int64_t fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        fileSize = std::ftell(file);
    if (fileSize < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return damaged("its size cannot be told");
    std::int32_t nDims = 0;
    if (std::fread(&nDims, sizeof nDims, 1, file) != 1)
        return damaged("shorter than its head");
    // The count must fit in the file before any extent is read, so a huge count is refused before
    // dims is allocated. A 12-byte file can announce at most 2 dims.
    if (nDims < 0 || 4 + 4 * static_cast<std::int64_t>(nDims) > fileSize)
        return damaged("bad number of dimensions");
    dims.assign(static_cast<std::size_t>(nDims), 0);
    for (int i = 0; i < nDims; ++i) {
        std::int32_t extent = 0;
        if (std::fread(&extent, sizeof extent, 1, file) != 1)
            return damaged("shorter than its head");
        if (extent < 0)
            return damaged("negative extent");
        dims[i] = extent;
    }
    if (!marray_detail::ShapeFits(dims.data(), nDims))
        return damaged("too many elements");
    std::int64_t count = nDims > 0 ? 1 : 0;
    for (int i = 0; i < nDims; ++i)
        count *= dims[i];
    // The size must match exactly, so trailing bytes are rejected too. Dims {2,3} need 4 + 8 + 24
    // = 36 bytes.
    if (4 + 4 * static_cast<std::int64_t>(nDims) + 4 * count != fileSize)
        return damaged("its size does not match its extents");
    return file;
}

// Fills a, already shaped, from the file's current place; a short read is damage.
template <class T>
void ReadElements(CZMRArray<T>& a, FILE* file, const std::string& name)
{
    // No fread is attempted for zero elements. The file is closed on both outcomes, and a short
    // read clears the array.
    const bool read = a.m_nData == 0 || std::fread(a.m_pData, sizeof(T), static_cast<std::size_t>(a.m_nData), file) ==
                                            static_cast<std::size_t>(a.m_nData);
    std::fclose(file);
    if (!read) {
        a.Clear();
        EngineLogf("Read<float> -- %s is not a raw array file: shorter than its extents\n", name.c_str());
    }
}

}  // namespace

template <class T>
void Read(CZMRArray<T>& a, std::string name)
{
    // The target keeps its buffers until the file proves good: re-reading into an
    // array of the same size then reuses memory instead of mapping it afresh.
    std::vector<int> dims;
    FILE* file = OpenRaw(name, dims);
    // A missing or malformed file leaves a cleared rather than holding its old contents.
    if (file == nullptr) {
        a.Clear();
        return;
    }
    // Every element is read over at once.
    a.CreateForOverwrite(dims.data(), static_cast<int>(dims.size()));
    ReadElements(a, file, name);
}

// On true, dims holds the file's extents with dims[0] replaced by rowCount. On false, dims may
// still hold whatever OpenRaw read from the head.
bool ReadRows(std::vector<float>& elements, std::vector<int>& dims, const std::string& name, int firstRow,
              int rowCount)
{
    FILE* file = OpenRaw(name, dims);
    if (file == nullptr)
        return false;
    // A file with no dimensions never qualifies, and rowCount must be at least 1. The sum is taken
    // in 64 bits: with 10 rows, firstRow 8 and rowCount 2 pass, while rowCount 3 fails.
    const bool inside = !dims.empty() && firstRow >= 0 && rowCount >= 1 &&
                        static_cast<std::int64_t>(firstRow) + rowCount <= dims[0];
    std::int64_t rowElements = 1;
    for (std::size_t i = 1; i < dims.size(); ++i)
        rowElements *= dims[i];
    // The head comes first, then rowElements floats per row. For dims {10,4,5} and firstRow 3 the
    // offset is 4 + 12 + 4·20·3 = 256.
    const std::int64_t offset = 4 + 4 * static_cast<std::int64_t>(dims.size()) +
                                static_cast<std::int64_t>(sizeof(float)) * rowElements * firstRow;
    bool read = inside && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    if (read) {
        // Resizing keeps the capacity: a caller reading window after window into one
        // buffer does not map fresh memory each time.
        const std::size_t count = static_cast<std::size_t>(rowElements) * static_cast<std::size_t>(rowCount);
        elements.resize(count);
        // count is 0 when a later extent is zero; then nothing is read, and the window still
        // counts as read.
        read = count == 0 || std::fread(elements.data(), sizeof(float), count, file) == count;
        if (!read)
            EngineLogf("Read<float> -- %s is not a raw array file: shorter than its extents\n", name.c_str());
    }
    std::fclose(file);
    // dims[0] is narrowed to the window only after a successful read.
    if (read)
        dims[0] = rowCount;
    return read;
}

// Only the float forms are instantiated, matching the header's extern declarations.
template void Write(const CZMRArray<float>&, std::string);
template bool WriteRaw(const CZMRArray<float>&, FILE*);
template void Read(CZMRArray<float>&, std::string);
