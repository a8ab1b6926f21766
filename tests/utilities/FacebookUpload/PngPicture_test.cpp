/*
 * Tests the PNG helpers. ReadBitmap loads fixture files of several colour types as 8-bit RGB or
 * RGBA. EncodePng and DecodePng round-trip a bitmap byte for byte. ConvertPictureToPng turns a
 * JPEG on disk into PNG bytes. A picture that cannot be read, whatever the reason, comes back with
 * no bytes and an error starting with one fixed prefix.
 */
#include "PngPicture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "JpegFile.h"
#include "TempFolder.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(MORVEL_TEST_DATA_DIR) + "/png/" + name; }

// The ofstream is a temporary that is destroyed at the end of the statement, so the bytes are
// flushed and the file closed before its path is returned.
std::string Write(const CTempFolder& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder.Path(name), std::ios::binary) << bytes;
    return folder.Path(name);
}

TEST(PngPicture, ReadsEveryColourTypeAsEightBitRgbOrRgba)
{
    struct Case {
        const char* file;
        int width, height, channels;
        std::vector<unsigned char> firstPixels;  // the first row's first pixels
        std::vector<unsigned char> lastPixel;
    };
    // Traced for rgb5x4: pixel (0,0) is (7, 3, 200), pixel (1,0) is (47, 3, 190), and the last,
    // (4,3), is (167, 183, 100). For grey16 the last pixel holds 2000 + 20000 = 22000, whose high
    // byte is 85. The palette file comes out with four channels because of its transparent entry.
    const Case cases[] = {
        // Made by a plain zlib writer: pixel (x, y) = (40x + 7, 60y + 3, 200 - 10x - 20y).
        {"rgb5x4.png", 5, 4, 3, {7, 3, 200, 47, 3, 190}, {167, 183, 100}},
        // 16-bit grey x * 1000 + y * 20000: its high byte, as grey RGB.
        {"grey16_3x2.png", 3, 2, 3, {0, 0, 0, 3, 3, 3}, {85, 85, 85}},
        // A palette whose second entry is transparent.
        {"palette4x1.png", 4, 1, 4, {255, 0, 0, 255, 0, 255, 0, 0}, {10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        std::string error;
        ASSERT_TRUE(ReadBitmap(Fixture(c.file), bitmap, error)) << c.file << ": " << error;
        EXPECT_EQ(bitmap.width, c.width) << c.file;
        EXPECT_EQ(bitmap.height, c.height) << c.file;
        ASSERT_EQ(bitmap.channels, c.channels) << c.file;
        // The size is checked first so that the two std::equal calls below cannot read past the
        // end of the pixels.
        ASSERT_EQ(bitmap.pixels.size(), size_t(c.width * c.height * c.channels)) << c.file;
        EXPECT_TRUE(std::equal(c.firstPixels.begin(), c.firstPixels.end(), bitmap.pixels.begin())) << c.file;
        EXPECT_TRUE(std::equal(c.lastPixel.begin(), c.lastPixel.end(), bitmap.pixels.end() - c.channels)) << c.file;
    }
}

TEST(PngPicture, WritesPngsThatReadBackAlikeAndAreNotInterlaced)
{
    for (int channels : {3, 4}) {
        Bitmap source;
        source.width = 7;
        source.height = 3;
        source.channels = channels;
        for (int i = 0; i < 7 * 3 * channels; ++i)
            source.pixels.push_back(static_cast<unsigned char>(i * 37 + 11));
        std::string png, error;
        ASSERT_TRUE(EncodePng(source, png, error)) << error;
        // IHDR's last byte (the 29th of the file) is the interlace method.
        ASSERT_GT(png.size(), 29u);
        // After the 8-byte signature, IHDR's length and type take 8 bytes. Its width, height,
        // depth, colour type, compression and filter take 12 more, which puts the interlace byte
        // at index 28.
        EXPECT_EQ(png[28], 0);
        Bitmap back;
        ASSERT_TRUE(DecodePng(png, back, error)) << error;
        EXPECT_EQ(back.width, 7);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.pixels, source.pixels);
    }
    // A bitmap with nothing set must be refused.
    Bitmap empty;
    std::string png, error;
    EXPECT_FALSE(EncodePng(empty, png, error));
}

TEST(PngPicture, ConvertsAJpegToAPngOfTheSamePixels)
{
    CTempFolder folder("pngpicture");
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16 * 8 * 3; ++i)
        rgb.push_back(static_cast<unsigned char>((i * 7) % 256));
    const std::string jpeg = folder.Path("scan.JPG");
    write_JPEG_file(jpeg.c_str(), rgb.data(), 16, 8, 90);

    // The upper-case .JPG extension is accepted.
    const facebook::PictureBytes picture = ConvertPictureToPng(jpeg);
    ASSERT_EQ(picture.error, "");
    Bitmap fromPng, fromJpeg;
    std::string error;
    ASSERT_TRUE(DecodePng(picture.bytes, fromPng, error)) << error;
    unsigned char* decoded = nullptr;
    int width = 0, height = 0;
    // JPEG is lossy, so the expected pixels are the JPEG's own decoding, not rgb. read_JPEG_file
    // returns 1 on success, and its buffer is copied into expected before delete[].
    ASSERT_EQ(read_JPEG_file(jpeg.c_str(), decoded, width, height), 1);
    const std::vector<unsigned char> expected(decoded, decoded + width * height * 3);
    delete[] decoded;
    EXPECT_EQ(fromPng.width, 16);
    EXPECT_EQ(fromPng.height, 8);
    EXPECT_EQ(fromPng.pixels, expected);
}

TEST(PngPicture, APictureThatCannotBeReadIsRefusedByName)
{
    CTempFolder folder("pngpicture");
    std::string png;
    {
        std::ifstream in(Fixture("rgb5x4.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cases[] = {
        Write(folder, "text.jpg", "not a picture at all"),
        Write(folder, "cut.png", png.substr(0, png.size() / 2)),
        Write(folder, "cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)),
        Write(folder, "empty.png", ""),
        folder.Path("missing.jpg"),
    };
    for (const std::string& path : cases) {
        const facebook::PictureBytes picture = ConvertPictureToPng(path);
        // rfind from position 0 can match only at the start, so this checks that the error begins
        // with the prefix.
        EXPECT_EQ(picture.error.rfind("bad bitmap rep creation", 0), 0u) << path << ": " << picture.error;
        EXPECT_TRUE(picture.bytes.empty()) << path;
    }
}

}  // namespace
