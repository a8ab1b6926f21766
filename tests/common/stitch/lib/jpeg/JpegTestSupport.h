/*
 * Gives the JPEG tests a scoped temporary folder, whole-file byte reading and writing, and marker
 * lookups in raw JPEG bytes. It also provides a reproducible colour gradient, a pixel comparison
 * and a libjpeg writer for small fixtures of a chosen colour space and density. FrameHeaderAt and
 * ScanDataAt return the vector's size when the marker is absent, and callers guard against that
 * with ASSERT_LT before indexing. WriteFixture follows libjpeg's required order: create,
 * destination, image fields, defaults, header overrides, start, markers, scanlines, finish,
 * destroy.
 */
#pragma once
// Small JPEG fixtures made on the spot with libjpeg, and file helpers for the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "Image.h"
#include "TempFolder.h"

namespace jpegtest {

class TempFolder : public CTempFolder {
public:
    TempFolder() : CTempFolder("jpeg_test") {}
    // Lets tests write folder / "name.jpg" to get the path that Path gives for that name.
    std::string operator/(const std::string& name) const { return Path(name); }
};

inline std::vector<unsigned char> ReadBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    // Creates or truncates the file; an empty vector gives an empty file.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& name)
{
    return access(name.c_str(), F_OK) == 0;
}

// A smooth colour picture: JPEG keeps it within a few levels.
// Where the baseline frame header (SOF0) starts; its height and width follow at +5 and +7.
inline std::size_t FrameHeaderAt(const std::vector<unsigned char>& bytes)
{
    // Needs 9 bytes after the marker so that the height and width words can be read. Returns
    // bytes.size() when no baseline frame marker is found.
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
            return i;
    return bytes.size();
}

// Where the entropy-coded pixel data starts: after the start-of-scan segment.
inline std::size_t ScanDataAt(const std::vector<unsigned char>& bytes)
{
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
            return i + 2 + (static_cast<std::size_t>(bytes[i + 2]) << 8 | bytes[i + 3]);
    return bytes.size();
}

inline ZMR::CImage<unsigned char> Gradient(int rows, int cols)
{
    ZMR::CImage<unsigned char> image(rows, cols, 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Integer division keeps each band in range: red 40 to 189 down the rows, green from
            // 200 falling across the columns, blue 90 to 149 along the diagonal. For 17 x 23, the
            // last pixel is 181, 86, 147.
            image(r, c, 0) = static_cast<unsigned char>(40 + 150 * r / rows);
            image(r, c, 1) = static_cast<unsigned char>(200 - 120 * c / cols);
            image(r, c, 2) = static_cast<unsigned char>(90 + 60 * (r + c) / (rows + cols));
        }
    return image;
}

inline int LargestDifference(const ZMR::CImage<unsigned char>& a, const ZMR::CImage<unsigned char>& b)
{
    int largest = 0;
    // Walks only a's samples, so b must hold at least as many.
    for (int i = 0; i < a.nData(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// How a fixture JPEG is made.
struct Fixture {
    J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    bool jfif = true;
    // JFIF density unit: 0 means aspect ratio only, 1 per inch, 2 per centimetre.
    UINT8 unit = 1;
    UINT16 xDensity = 300;
    UINT16 yDensity = 300;
    UINT8 minorVersion = 1;
    bool exifSegment = false;  // an APP1 "Exif" segment after the (optional) JFIF one
    int rows = 8;
    int cols = 8;
};

inline void WriteFixture(const std::string& name, const Fixture& fixture)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&cinfo, file);
    // Four components for CMYK, one for grey, three otherwise.
    const int components = fixture.space == JCS_GRAYSCALE ? 1 : fixture.space == JCS_CMYK ? 4 : 3;
    cinfo.image_width = fixture.cols;
    cinfo.image_height = fixture.rows;
    cinfo.input_components = components;
    cinfo.in_color_space = fixture.space;
    // in_color_space must be set before this call, because jpeg_set_defaults picks the stored
    // colour space from it. The JFIF fields are set afterwards, since the defaults would reset
    // them.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = fixture.jfif;
    cinfo.JFIF_minor_version = fixture.minorVersion;
    cinfo.density_unit = fixture.unit;
    cinfo.X_density = fixture.xDensity;
    cinfo.Y_density = fixture.yDensity;
    jpeg_start_compress(&cinfo, TRUE);
    if (fixture.exifSegment) {
        const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // An APP marker can only be written between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    std::vector<JSAMPLE> row(static_cast<std::size_t>(fixture.cols) * components);
    for (int r = 0; r < fixture.rows; ++r) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>(60 + 10 * r + i % 7);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::fclose(file);
    jpeg_destroy_compress(&cinfo);
}

}  // namespace jpegtest
