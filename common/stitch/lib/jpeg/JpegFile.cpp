/*
 * Reads and writes 8-bit RGB JPEG files through libjpeg, with every libjpeg call run inside
 * RunJpegStep so that a fatal error returns there instead of ending the process. DecodeRows is the
 * one decoder. It opens the file, checks the header before libjpeg allocates anything and feeds
 * the rows to begin/row/end callbacks. The three ReadJPEG overloads, ReadJPEGRows and
 * read_JPEG_file are built on it. ReadJPEGSize reads only the header and never throws. The writers
 * turn int and float images into bytes, and write_JPEG_file compresses into a CPendingFile that is
 * committed only after libjpeg finished. Each path destroys the codec and closes the file before
 * it throws.
 */
#include "JpegFile.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "ArrayConvert.h"
#include "ColourBytes.h"
#include "EngineCancel.h"
#include "EngineLog.h"
#include "JpegErrorTrap.h"
#include "PictureLimits.h"
#include "PendingFile.h"

// The codec is created inside the trap. When that fails, it is destroyed before the error is
// thrown, because nothing else would release it.
void write_JPEG_file(const char* fileName, unsigned char* buffer, int width, int height, int quality)
{
    jpeg_compress_struct cinfo{};
    JpegErrorTrap trap;
    cinfo.err = InstallJpegErrorTrap(trap, fileName);
    if (!RunJpegStep(trap, [&] { jpeg_create_compress(&cinfo); })) {
        jpeg_destroy_compress(&cinfo);
        ThrowJpegError(trap);
    }
    // The pending file is opened only after the codec exists, so an exception from opening it must
    // destroy the codec first.
    std::optional<CPendingFile> pending;
    try {
        pending.emplace(fileName, LinkAtTarget::Refuse);
    } catch (...) {
        jpeg_destroy_compress(&cinfo);
        throw;
    }
    FILE* file = pending->Stream();
    // The whole compression is one trapped step, so a fatal error at any row lands here.
    // jpeg_set_defaults follows in_color_space because the defaults it picks depend on it.
    const bool written = RunJpegStep(trap, [&] {
        jpeg_stdio_dest(&cinfo, file);
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // Rows are packed three bytes per pixel with no padding; with width 1000, row 5 starts at
        // byte 15000.
        const std::size_t stride = static_cast<std::size_t>(width) * 3;
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = buffer + cinfo.next_scanline * stride;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    // The codec is destroyed on success and on failure alike, before either a throw or the commit.
    jpeg_destroy_compress(&cinfo);
    if (!written)
        ThrowJpegError(trap);
    // Only a finished stream is committed. A commit failure is rethrown with the file name in
    // front of its reason.
    try {
        pending->Commit();
    } catch (const CEngineError& error) {
        ThrowJpegFileError(fileName, error.what());
    }
}

namespace {

// A large scan takes seconds to decode; a cancel should not wait for the end.
constexpr int kRowsPerCancelCheck = 64;

// Decodes the file row by row: begin(rows, cols) once the size has passed the
// checks, then row(r, bytes) for each row, 3 * cols bytes of RGB. False when the
// file cannot be opened; a damaged file throws after end(false).
template <class Begin, class Row, class End>
bool DecodeRows(const std::string& fileName, Begin begin, Row row, End end)
{
    const char* name = fileName.c_str();
    // An unopenable file is logged and returns false without calling begin, row or end.
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        EngineLogf("can't open %s\n", name);
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegErrorTrap trap;
    cinfo.err = InstallJpegErrorTrap(trap, name);
    const auto closeReader = [&] {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
    };
    if (!RunJpegStep(trap, [&] {
            jpeg_create_decompress(&cinfo);
            jpeg_stdio_src(&cinfo, file);
            jpeg_read_header(&cinfo, TRUE);
        })) {
        closeReader();
        ThrowJpegError(trap);
    }
    // libjpeg cannot turn these into RGB; decoding them as RGB would overrun the rows.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        closeReader();
        ThrowJpegFileError(name, "CMYK JPEG files cannot be read; save the scan in RGB");
    }
    // Before libjpeg sets up its buffers: a few bytes may claim any size.
    const std::string tooLarge = PictureSizeProblem(cinfo.image_height, cinfo.image_width);
    if (!tooLarge.empty()) {
        closeReader();
        ThrowJpegFileError(name, tooLarge);
    }
    // Asking for RGB output makes libjpeg expand grey scans to three components. The check below
    // refuses anything that still does not decode to 3.
    cinfo.out_color_space = JCS_RGB;
    if (!RunJpegStep(trap, [&] { jpeg_start_decompress(&cinfo); })) {
        closeReader();
        ThrowJpegError(trap);
    }
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    if (cinfo.output_components != 3) {
        closeReader();
        ThrowJpegFileError(name, "the JPEG does not decode to RGB");
    }
    // begin may allocate and throw, so the reader is closed first.
    try {
        begin(height, width);
    } catch (...) {
        closeReader();
        throw;
    }
    // One row buffer of 3 * width bytes is reused for every scanline.
    std::vector<unsigned char> rowBytes(static_cast<std::size_t>(width) * 3);
    bool canceled = false;
    if (!RunJpegStep(trap, [&] {
            while (cinfo.output_scanline < cinfo.output_height) {
                const int r = static_cast<int>(cinfo.output_scanline);
                // The check runs on rows 0, 64, 128 and so on. A cancel returns from the step
                // without jpeg_finish_decompress, and the code below reports end(false) and throws
                // CEngineCanceled.
                if (r % kRowsPerCancelCheck == 0 && EngineCancelRequested()) {
                    canceled = true;
                    return;
                }
                JSAMPROW bytes = rowBytes.data();
                jpeg_read_scanlines(&cinfo, &bytes, 1);
                row(r, rowBytes.data());
            }
            jpeg_finish_decompress(&cinfo);
        })) {
        closeReader();
        end(false);
        ThrowJpegError(trap);
    }
    closeReader();
    end(!canceled);
    if (canceled)
        throw CEngineCanceled();
    return true;
}

// Decodes straight into the element type: no byte copy of the whole picture and
// no zero-fill of one that every row then overwrites.
template <class T>
void DecodeJPEG(ZMR::CImage<T>& image, const std::string& fileName)
{
    // Cleared first, so a file that cannot be opened, which never reaches begin, leaves the image
    // empty.
    image.Clear();
    std::size_t stride = 0;
    DecodeRows(
        fileName,
        [&](int rows, int cols) {
            // Storage is not zeroed, because each row callback overwrites its stride fully.
            image.CreateForOverwrite(rows, cols, 3);
            stride = static_cast<std::size_t>(cols) * 3;
        },
        [&](int r, const unsigned char* bytes) {
            T* pixels = image.m_pData + static_cast<std::size_t>(r) * stride;
            for (std::size_t k = 0; k < stride; ++k)
                pixels[k] = static_cast<T>(bytes[k]);
        },
        [&](bool whole) {
            // A damaged or cancelled decode leaves no half-filled image behind.
            if (!whole)
                image.Clear();
        });
}

}  // namespace

void ReadJPEG(ZMR::CImage<unsigned char>& image, const std::string& fileName)
{
    DecodeJPEG(image, fileName);
}

void ReadJPEG(ZMR::CImage<int>& image, const std::string& fileName)
{
    DecodeJPEG(image, fileName);
}

void ReadJPEG(ZMR::CImage<float>& image, const std::string& fileName)
{
    DecodeJPEG(image, fileName);
}

bool ReadJPEGRows(const std::string& fileName, const std::function<void(int, int)>& begin,
                  const std::function<void(const unsigned char*)>& row)
{
    // The row index is dropped, and end does nothing, so on damage the caller must discard
    // whatever rows it has already received.
    return DecodeRows(
        fileName, begin, [&](int, const unsigned char* bytes) { row(bytes); }, [](bool) {});
}

// Reads only the header, with no jpeg_start_decompress. A header error is caught by the trap and
// gives false instead of throwing, and rows and cols are left untouched unless the result is true.
bool ReadJPEGSize(const std::string& fileName, int& rows, int& cols)
{
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct cinfo{};
    JpegErrorTrap trap;
    cinfo.err = InstallJpegErrorTrap(trap, fileName.c_str());
    const bool read = RunJpegStep(trap, [&] {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
    });
    // Only what decodes to RGB as it stands; anything else is the full reader's to judge.
    const bool rgb = read && cinfo.jpeg_color_space != JCS_CMYK && cinfo.jpeg_color_space != JCS_YCCK &&
                     (cinfo.num_components == 3 || cinfo.num_components == 1) &&
                     PictureSizeProblem(cinfo.image_height, cinfo.image_width).empty();
    if (rgb) {
        rows = static_cast<int>(cinfo.image_height);
        cols = static_cast<int>(cinfo.image_width);
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return rgb;
}

int read_JPEG_file(const char* fileName, unsigned char*& buffer, int& width, int& height)
{
    ZMR::CImage<unsigned char> image;
    ReadJPEG(image, fileName);
    // An empty image here means the file could not be opened; damage has already thrown from
    // ReadJPEG.
    if (image.isEmpty())
        return 0;
    width = image.nCols();
    height = image.nRows();
    // The image's element buffer came from new[]: hand it over as it is.
    buffer = image.m_pData;
    image.m_pData = nullptr;
    image.Clear();
    return 1;
}

void WriteJPEG(const ZMR::CImage<unsigned char>& image, const std::string& fileName, int quality)
{
    // An empty image is not refused here and goes on to write_JPEG_file with its zero size.
    if (!image.isEmpty() && image.nBands() != 3)
        ThrowJpegFileError(fileName.c_str(),
                           "a JPEG needs 3 bands, the image has " + std::to_string(image.nBands()));
    write_JPEG_file(fileName.c_str(), image.m_pData, image.nCols(), image.nRows(), quality);
}

void WriteJPEG(const ZMR::CImage<int>& image, const std::string& fileName, int quality)
{
    WriteJPEG(ColourBytes(image), fileName, quality);
}

void WriteJPEG(const ZMR::CImage<float>& image, const std::string& fileName, int quality)
{
    WriteJPEG(ColourBytes(image), fileName, quality);
}

// Only CEngineError is turned into a logged false; any other exception still propagates.
template <class T>
bool WriteDiagnosticJPEG(const ZMR::CImage<T>& image, const std::string& fileName, int quality, const char* what)
{
    try {
        WriteJPEG(image, fileName, quality);
        return true;
    } catch (const CEngineError& error) {
        EngineLogf("%s %s skipped: %s\n", what, fileName.c_str(), error.what());
        return false;
    }
}

// Instantiated for byte and float images only.
template bool WriteDiagnosticJPEG(const ZMR::CImage<unsigned char>&, const std::string&, int, const char*);
template bool WriteDiagnosticJPEG(const ZMR::CImage<float>&, const std::string&, int, const char*);
