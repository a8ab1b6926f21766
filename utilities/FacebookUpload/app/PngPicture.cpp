/*
 * Reads a JPEG or PNG file into an 8-bit RGB or RGBA Bitmap and writes a Bitmap out as PNG bytes;
 * ConvertPictureToPng chains the two for the upload. ReadBitmap tells the formats apart by their
 * first bytes. PNG data goes through DecodePng, and JPEG files go to the JPEG reader by path.
 * libpng works through a PngJob whose callbacks read from an input string and append to an output
 * string. On error a callback stores the message and longjmps back to RunDecode or RunEncode,
 * which then return false, and DecodePng or EncodePng turns the stored message into the caller's
 * error text.
 */
#include "PngPicture.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "JpegFile.h"

namespace {

// What libpng works on. It lives in the caller's frame, so that a longjmp out of
// libpng leaves it whole.
struct PngJob {
    const std::string* input = nullptr;
    size_t readAt = 0;
    std::string* output = nullptr;
    Bitmap* bitmap = nullptr;
    std::vector<png_bytep> rows;
    char error[256] = {};
};

// Keeps at most 255 characters of the message, then jumps to the setjmp in RunDecode or RunEncode;
// it never returns to libpng.
void OnPngError(png_structp png, png_const_charp message)
{
    PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->error, sizeof job->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so libpng reports nothing for them.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromJob(png_structp png, png_bytep data, png_size_t length)
{
    PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Refuses a read past the input's end. readAt never exceeds the size, so the subtraction
    // cannot wrap. With 100 bytes and readAt 96, a request for 8 finds only 4 left and fails.
    if (job->input->size() - job->readAt < length)
        png_error(png, "the PNG data ends early");
    std::memcpy(data, job->input->data() + job->readAt, length);
    job->readAt += length;
}

void WriteToJob(png_structp png, png_bytep data, png_size_t length)
{
    // Encoded bytes are appended to the output as libpng produces them.
    static_cast<PngJob*>(png_get_io_ptr(png))->output->append(reinterpret_cast<const char*>(data), length);
}

// The output is a string, so there is nothing to flush.
void FlushJob(png_structp) {}

// Only C objects in this frame: libpng may longjmp back to it.
bool RunDecode(PngJob& job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // Every later png_error comes back here through OnPngError's longjmp, and both structs are
    // freed before returning false.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, ReadFromJob);
    png_read_info(png, info);
    // These transforms bring every colour type to 8-bit RGB or RGBA. expand turns palettes into
    // RGB, gray below 8 bits into 8, and a transparency chunk into alpha. strip_16 cuts 16-bit
    // samples to 8, gray_to_rgb spreads gray over three channels, and interlace handling lets
    // png_read_image return finished rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Updates the info so that the channel count read next describes the transformed pixels, not
    // the file's own.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    // Pictures of more than 2^28 pixels are no scans.
    if (width == 0 || height == 0 || static_cast<unsigned long long>(width) * height > (1ull << 28) ||
        (channels != 3 && channels != 4))
        png_error(png, "unsupported picture size or colour type");
    // The size check bounds each side by 2^28, so these casts to int keep the value. A 20000 by
    // 20000 picture, with 4e8 pixels, has already been rejected.
    job.bitmap->width = static_cast<int>(width);
    job.bitmap->height = static_cast<int>(height);
    job.bitmap->channels = channels;
    // A failure after this point leaves the bitmap at its new size with partly read pixels.
    job.bitmap->pixels.assign(static_cast<size_t>(width) * height * channels, 0);
    // The row pointers aim into the bitmap's own buffer, so png_read_image decodes straight into
    // it. Row y starts y*width*channels bytes in.
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = job.bitmap->pixels.data() + static_cast<size_t>(y) * width * channels;
    png_read_image(png, job.rows.data());
    // Reads the chunks after the image data too, so a truncated end of the data still fails the
    // decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool RunEncode(PngJob& job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const Bitmap& bitmap = *job.bitmap;
    png_set_write_fn(png, &job, WriteToJob, FlushJob);
    // Any channel count but 4 is written as RGB, and EncodePng allows only 3 or 4. Samples are
    // 8-bit and rows are not interlaced.
    png_set_IHDR(png, info, bitmap.width, bitmap.height, 8,
                 bitmap.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Writes from the row pointers that EncodePng set up over the bitmap's pixels.
    png_write_image(png, job.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // Reads the whole file in binary mode. A failed open and a stream error both give the same
    // message naming the path.
    if (!in || !(content << in.rdbuf()) || in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    bytes = content.str();
    return true;
}

bool ReadJpegBitmap(const std::string& path, Bitmap& bitmap, std::string& error)
{
    unsigned char* buffer = nullptr;
    int width = 0, height = 0;
    try {
        // Any result but 1 counts as a failure, and an exception from the reader becomes the error
        // text.
        if (read_JPEG_file(path.c_str(), buffer, width, height) != 1) {
            error = "cannot open " + path;
            return false;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // owned frees the reader's buffer on every return from here on.
    std::unique_ptr<unsigned char[]> owned(buffer);
    bitmap.width = width;
    bitmap.height = height;
    bitmap.channels = 3;
    // The buffer is taken as width*height pixels of three bytes each.
    bitmap.pixels.assign(owned.get(), owned.get() + static_cast<size_t>(width) * height * 3);
    return true;
}

}  // namespace

bool DecodePng(const std::string& png, Bitmap& bitmap, std::string& error)
{
    PngJob job;
    job.input = &png;
    job.bitmap = &bitmap;
    if (RunDecode(job))
        return true;
    // job.error is empty when libpng failed without raising an error, as when its structs could
    // not be made.
    error = job.error[0] != '\0' ? job.error : "cannot read the PNG";
    return false;
}

bool EncodePng(const Bitmap& bitmap, std::string& png, std::string& error)
{
    // Checks everything RunEncode relies on: a positive size, 3 or 4 channels, and exactly
    // width*height*channels bytes. For example, a 2 by 3 RGB bitmap needs 18 bytes.
    if (bitmap.width <= 0 || bitmap.height <= 0 || (bitmap.channels != 3 && bitmap.channels != 4) ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height * bitmap.channels) {
        error = "no picture to write";
        return false;
    }
    PngJob job;
    Bitmap& source = const_cast<Bitmap&>(bitmap);  // libpng's row type is not const; it only reads
    job.bitmap = &source;
    job.output = &png;
    job.rows.resize(bitmap.height);
    // Row y starts y*width*channels bytes into the pixels; with width 2 and 3 channels, row 1
    // starts at byte 6.
    for (int y = 0; y < bitmap.height; ++y)
        job.rows[y] = source.pixels.data() + static_cast<size_t>(y) * bitmap.width * bitmap.channels;
    // The output starts empty so that it holds only this PNG. A failure can leave part of one in
    // it.
    png.clear();
    if (RunEncode(job))
        return true;
    error = job.error[0] != '\0' ? job.error : "cannot write the PNG";
    return false;
}

bool ReadBitmap(const std::string& path, Bitmap& bitmap, std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    // The format is told by content, not by file name. The eight-byte PNG signature is checked
    // first; on a shorter string the compare simply differs.
    if (bytes.compare(0, 8, kPngSignature, 8) == 0)
        return DecodePng(bytes, bitmap, error);
    // On the bytes a JPEG file opens with, the JPEG reader opens the file again by path; the bytes
    // read here only serve to tell the format.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return ReadJpegBitmap(path, bitmap, error);
    error = path + " is neither a JPEG nor a PNG picture";
    return false;
}

facebook::PictureBytes ConvertPictureToPng(const std::string& path)
{
    Bitmap bitmap;
    std::string why;
    // Each failure returns empty bytes and a reason prefixed by the stage that failed.
    if (!ReadBitmap(path, bitmap, why))
        return {"", "bad bitmap rep creation (" + why + ")"};
    facebook::PictureBytes picture;
    if (!EncodePng(bitmap, picture.bytes, why))
        return {"", "bad conversion to png (" + why + ")"};
    return picture;
}
