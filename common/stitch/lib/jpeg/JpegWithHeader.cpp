/*
 * Compresses an RGB buffer into a JPEG whose header is written by CreateJfifExifHeaderComplete
 * instead of libjpeg, taking only the pixel density, scaled, from an optional source JPEG.
 * write_JPEG_file_wExifHeader checks the picture, writes into a CPendingFile through
 * WriteJpegWithHeader and commits it only when the result is whole. The WriteJPEGwHeader overloads
 * first check the band count of a CImage. WriteJpegWithHeader reads the source header and points
 * libjpeg at a buffering destination over the FILE. It then starts compression, discards the SOI
 * that libjpeg buffered, lets the header writer write straight to the file, and streams the rows.
 * libjpeg failures are caught by JpegErrorTrap steps and rethrown after both codecs are destroyed.
 */
#include "JpegWithHeader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "EngineAssert.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "JfifExifHeader.h"
#include "JpegErrorTrap.h"

namespace {

// Module name passed to ENGINE_ASSERT.
constexpr const char* kModule = "common/stitch/lib/jpeg/JpegWithHeader";
// Each full buffer goes to the file in one fwrite of exactly this many bytes.
constexpr std::size_t kBufferSize = 4096;
// Used with density_unit 1 (dots per inch in JFIF) when there is no source or the source has no
// JFIF marker; scaleRes is not applied to it.
constexpr UINT16 kDefaultDensity = 300;

// libjpeg's file destination, except that the SOI of the start-up can be taken back:
// our own header, SOI included, goes to the file before libjpeg's first byte does.
struct HeaderlessDestination {
    // Must stay the first member: DestinationOf casts libjpeg's cinfo->dest, which points at pub,
    // back to the whole struct.
    jpeg_destination_mgr pub;
    FILE* file;
    // Stays 0 while every write succeeds; after compression a nonzero value selects the strerror
    // message.
    int writeError;  // of the write that failed: libjpeg's own message does not say
    JOCTET buffer[kBufferSize];
};

[[noreturn]] void FailWrite(j_compress_ptr cinfo, HeaderlessDestination& dest)
{
    // Taken first, while errno still belongs to the failed fwrite or fflush, before the error
    // handler can run other calls.
    dest.writeError = errno;
    ERREXIT(cinfo, JERR_FILE_WRITE);
    std::abort();  // ERREXIT does not come back
}

HeaderlessDestination& DestinationOf(j_compress_ptr cinfo)
{
    return *reinterpret_cast<HeaderlessDestination*>(cinfo->dest);
}

// Serves as init_destination and as the reset after each flush: the whole buffer is free again.
void StartBuffer(j_compress_ptr cinfo)
{
    HeaderlessDestination& dest = DestinationOf(cinfo);
    dest.pub.next_output_byte = dest.buffer;
    dest.pub.free_in_buffer = kBufferSize;
}

boolean FlushFullBuffer(j_compress_ptr cinfo)
{
    HeaderlessDestination& dest = DestinationOf(cinfo);
    // libjpeg calls this only when the buffer is full, so the whole buffer is written whatever
    // next_output_byte says; returning TRUE means no suspension.
    if (std::fwrite(dest.buffer, 1, kBufferSize, dest.file) != kBufferSize)
        FailWrite(cinfo, dest);
    StartBuffer(cinfo);
    return TRUE;
}

void FlushRest(j_compress_ptr cinfo)
{
    HeaderlessDestination& dest = DestinationOf(cinfo);
    // Bytes libjpeg has put in the buffer since the last flush; with 4000 bytes still free that is
    // 96.
    const std::size_t count = kBufferSize - dest.pub.free_in_buffer;
    if (count > 0 && std::fwrite(dest.buffer, 1, count, dest.file) != count)
        FailWrite(cinfo, dest);
    // fflush plus ferror also catch a stdio error left by the header writer's direct writes to the
    // same FILE.
    if (std::fflush(dest.file) != 0 || std::ferror(dest.file))
        FailWrite(cinfo, dest);
}

// Called after jpeg_create_compress and before jpeg_start_compress; dest must outlive the
// compression, since libjpeg keeps a pointer to dest.pub.
void AttachHeaderlessDestination(j_compress_ptr cinfo, HeaderlessDestination& dest, FILE* file)
{
    dest.pub.init_destination = StartBuffer;
    dest.pub.empty_output_buffer = FlushFullBuffer;
    dest.pub.term_destination = FlushRest;
    dest.file = file;
    dest.writeError = 0;
    cinfo->dest = &dest.pub;
}

// With the JFIF and Adobe marker flags off, the start-up has buffered SOI alone.
void DropStartOfImage(HeaderlessDestination& dest)
{
    // The two buffered bytes must be the SOI marker. Nothing has been flushed yet, so resetting
    // the pointer discards them, and the header writer's own SOI becomes the file's first bytes.
    const std::size_t pending = kBufferSize - dest.pub.free_in_buffer;
    ENGINE_ASSERT(kModule, pending == 2 && dest.buffer[0] == 0xFF && dest.buffer[1] == 0xD8);
    dest.pub.next_output_byte = dest.buffer;
    dest.pub.free_in_buffer = kBufferSize;
}

UINT16 ScaledDensity(UINT16 density, float scaleRes)
{
    // Rounds half up: 300 × 0.5 + 0.5 = 150.5 gives 150, and 300 × 0.333 + 0.5 = 100.4 gives 100.
    const float scaled = static_cast<float>(density) * scaleRes + 0.5f;
    // Also catches NaN, because every comparison with NaN is false.
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    return static_cast<UINT16>(static_cast<int>(scaled));
}

void SetDensity(jpeg_compress_struct& out, const jpeg_decompress_struct& source, float scaleRes)
{
    // With no source, the zeroed struct has saw_JFIF_marker false and takes the default branch.
    if (source.saw_JFIF_marker) {
        out.density_unit = source.density_unit;
        out.X_density = ScaledDensity(source.X_density, scaleRes);
        out.Y_density = ScaledDensity(source.Y_density, scaleRes);
    } else {
        out.density_unit = 1;
        out.X_density = kDefaultDensity;
        out.Y_density = kDefaultDensity;
    }
}

// Reads the source's header into `source`; false when the file cannot be opened.
bool ReadSourceHeader(jpeg_decompress_struct& source, JpegErrorTrap& trap, const char* sourceFileName)
{
    // The file is closed before the error can be rethrown. On success the decompressor stays
    // created with only its header read, and the caller destroys it.
    FILE* file = std::fopen(sourceFileName, "rb");
    if (!file) {
        EngineLogf("can't open %s\n", sourceFileName);
        return false;
    }
    // Installed before jpeg_create_decompress, because creation itself can raise a libjpeg error.
    source.err = InstallJpegErrorTrap(trap, sourceFileName);
    const bool read = RunJpegStep(trap, [&] {
        jpeg_create_decompress(&source);
        jpeg_stdio_src(&source, file);
        jpeg_read_header(&source, TRUE);
    });
    std::fclose(file);
    if (!read) {
        jpeg_destroy_decompress(&source);
        ThrowJpegError(trap);
    }
    return true;
}

}  // namespace

bool write_JPEG_file_wExifHeader(const char* outFileName, const char* sourceFileName, unsigned char* rgb,
                                 int width, int height, int quality, float scaleRes)
{
    // Checked before a file is made: a refused picture leaves nothing behind.
    if (!rgb || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        EngineLogf("cannot write a %d x %d picture to %s\n", width, height, outFileName);
        return false;
    }
    // Commit is reached only when the write returned true; a false return or a throw leaves the
    // pending file uncommitted.
    CPendingFile pending(outFileName, LinkAtTarget::Replace);
    const bool whole = WriteJpegWithHeader(pending.Stream(), outFileName, sourceFileName, rgb, width, height,
                                           quality, scaleRes);
    if (!whole)
        return false;
    try {
        pending.Commit();
    } catch (const CEngineError& error) {
        // The commit failure is reported under the output file's name.
        ThrowJpegFileError(outFileName, error.what());
    }
    return true;
}

bool WriteJpegWithHeader(FILE* file, const char* outFileName, const char* sourceFileName, unsigned char* rgb,
                         int width, int height, int quality, float scaleRes)
{
    // Repeated here because this function is also called directly with a caller's stream.
    if (!rgb || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        EngineLogf("cannot write a %d x %d picture to %s\n", width, height, outFileName);
        return false;
    }
    // Zero-initialised, so without a source SetDensity sees no JFIF marker.
    jpeg_decompress_struct source{};
    JpegErrorTrap sourceTrap;
    // No source: the plain density of a source without JFIF marker.
    if (sourceFileName && !ReadSourceHeader(source, sourceTrap, sourceFileName))
        return false;
    EngineLogf("scaleRes = %g\n", scaleRes);

    jpeg_compress_struct out{};
    JpegErrorTrap outTrap;
    out.err = InstallJpegErrorTrap(outTrap, outFileName);
    // Runs on every path after creation, before any rethrow, so neither codec outlives this call.
    const auto destroyCodecs = [&] {
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&source);
    };
    if (!RunJpegStep(outTrap, [&] { jpeg_create_compress(&out); })) {
        destroyCodecs();
        ThrowJpegError(outTrap);
    }
    HeaderlessDestination dest;
    AttachHeaderlessDestination(&out, dest, file);
    // Stays false if a libjpeg error stops the step before the header is written.
    bool headerWritten = false;
    const bool compressed = RunJpegStep(outTrap, [&] {
        out.image_width = static_cast<JDIMENSION>(width);
        out.image_height = static_cast<JDIMENSION>(height);
        out.input_components = 3;
        // Defaults while the input colour space is unknown: components 0, 1 and 2,
        // no subsampling, one quantisation table, and no JFIF or Adobe marker.
        jpeg_set_defaults(&out);
        jpeg_set_quality(&out, quality, TRUE);
        // Set directly, not through jpeg_set_colorspace, so the marker flags left off by
        // jpeg_set_defaults stay off and DropStartOfImage finds SOI alone.
        out.in_color_space = JCS_RGB;
        out.jpeg_color_space = JCS_YCbCr;
        SetDensity(out, source, scaleRes);
        EngineLogf("cinfoSrc.X_density = %d; cinfoSrc.Y_density = %d\n", source.X_density,
                     source.Y_density);
        EngineLogf("cinfoOut.X_density = %d; cinfoOut.Y_density = %d\n", out.X_density,
                     out.Y_density);
        jpeg_start_compress(&out, TRUE);
        DropStartOfImage(dest);
        // The header's result is not checked here; compression continues and the result only
        // decides the final return value.
        headerWritten = CreateJfifExifHeaderComplete(file, out);
        // size_t arithmetic keeps row offsets from overflowing int. With width 1000 the stride is
        // 3000, and row 2 starts at byte 6000.
        const std::size_t stride = static_cast<std::size_t>(width) * 3;
        while (out.next_scanline < out.image_height) {
            JSAMPROW row = rgb + out.next_scanline * stride;
            jpeg_write_scanlines(&out, &row, 1);
        }
        jpeg_finish_compress(&out);
    });
    destroyCodecs();
    // A recorded write error gives the system's reason instead of libjpeg's generic file-write
    // message.
    if (!compressed && dest.writeError != 0)
        ThrowJpegFileError(outFileName, std::string("cannot be written: ") + std::strerror(dest.writeError));
    if (!compressed)
        ThrowJpegError(outTrap);
    // Catches stream errors from the header writer that the destination's final flush did not
    // report.
    return headerWritten && std::fflush(file) == 0 && std::ferror(file) == 0;
}

bool WriteJPEGwHeader(const ZMR::CImage<unsigned char>& image, const char* outFileName,
                      const char* sourceFileName, int quality, float scaleRes)
{
    // An empty image passes this check and is then refused with false by the null-pointer and size
    // check.
    if (!image.isEmpty() && image.nBands() != 3)
        ThrowJpegFileError(outFileName,
                           "a JPEG needs 3 bands, the image has " + std::to_string(image.nBands()));
    return write_JPEG_file_wExifHeader(outFileName, sourceFileName, image.m_pData, image.nCols(),
                                       image.nRows(), quality, scaleRes);
}

bool WriteJPEGwHeader(const ZMR::CImage<unsigned char>& image, CPendingFile& out, const char* sourceFileName,
                      int quality, float scaleRes)
{
    // Used only for messages; this overload writes into the stream and leaves the commit to the
    // caller.
    const char* name = out.Target().c_str();
    if (!image.isEmpty() && image.nBands() != 3)
        ThrowJpegFileError(name, "a JPEG needs 3 bands, the image has " + std::to_string(image.nBands()));
    return WriteJpegWithHeader(out.Stream(), name, sourceFileName, image.m_pData, image.nCols(), image.nRows(),
                               quality, scaleRes);
}
