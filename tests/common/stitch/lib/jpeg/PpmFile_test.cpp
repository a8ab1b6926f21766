/*
 * Tests the PPM reader and writer by building small pictures, writing exact bytes to a temporary
 * folder and comparing the bytes or the decoded image. WritePPM always emits a "P6", "columns
 * rows", "255" header and then the raster, and ReadPPM must take such files back. ReadPPM must
 * also accept comments and white-space-like raster bytes, and refuse broken files by throwing
 * CEngineError before it changes its destination. The helpers build byte strings and numbered
 * images so each expected byte can be worked out by hand.
 */
#include "PpmFile.h"

#include <gtest/gtest.h>

#include "EngineError.h"
#include "FullDisk.h"
#include "Matrix.h"
#include "JpegTestSupport.h"

namespace {

using jpegtest::TempFolder;
using Bytes = std::vector<unsigned char>;

// Copies the characters as raw bytes, so headers can be compared with or joined to raster bytes.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Takes the first operand by value and appends to that copy, so callers' vectors stay unchanged.
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fills a rows x cols x 3 image with first, first+1, ... cast to bytes, so values above 255 wrap;
// for example first 250 gives 250..255 then 0, 1, ...
ZMR::CImage<unsigned char> Numbered(int rows, int cols, int first)
{
    ZMR::CImage<unsigned char> image(rows, cols, 3);
    for (int i = 0; i < image.nData(); ++i)
        image[i] = static_cast<unsigned char>(first + i);
    return image;
}

TEST(PpmFile, WritesThreeHeaderLinesThenTheBytesAndReadsThemBack)
{
    TempFolder folder;
    // Two rows of three colour pixels hold the bytes 1 to 18, so the header must give columns
    // before rows: "3 2".
    const ZMR::CImage<unsigned char> image = Numbered(2, 3, 1);
    WritePPM(image, folder / "small.ppm");
    // 18 bytes is 2 rows x 3 columns x 3 bands.
    Bytes raster(image.m_pData, image.m_pData + 18);
    EXPECT_EQ(jpegtest::ReadBytes(folder / "small.ppm"), Join(Text("P6\n3 2\n255\n"), raster));

    ZMR::CImage<unsigned char> read;
    ReadPPM(read, folder / "small.ppm");
    EXPECT_EQ(read.size().Dump(), image.size().Dump());
    EXPECT_EQ(read.Dump(), image.Dump());
}

// Comment lines, and raster bytes that look like white space, are read as they stand.
TEST(PpmFile, ReadsHeadersWithCommentsAndRastersStartingWithWhiteSpace)
{
    // Eleven comment lines check that a header is not limited to a small fixed number of comments.
    std::string elevenComments;
    for (int i = 0; i < 11; ++i)
        elevenComments += "# comment " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        std::string header;
        int firstByte;
    };
    // Comments may stand wherever white space may, up to the one character before the raster.
    const Case cases[] = {
        {"plain", "P6\n2 1\n255\n", 7},
        {"two comments", "P6\n# made by hand\n# second\n2 1\n255\n", 7},
        {"eleven comments", "P6\n" + elevenComments + "2 1\n255\n", 7},
        {"comment between size and maximum", "P6\n2 1\n# scanner v2\n255\n", 7},
        {"comment between columns and rows", "P6 2 # columns\n1\n255\n", 7},
        {"comment after the maximum", "P6\n2 1\n255# last\n", 10},
        {"comment on every line", "P6 # magic\n2 1 # size\n# maximum\n255\n", 32},
        {"one line", "P6 2 1 255\n", 7},
        {"carriage returns", "P6\r\n2 1\r\n# dos\r\n255\r", 10},
        {"line end first", "P6\n2 1\n255\n", 10},
        {"blank first", "P6\n2 1\n255\n", 32},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The six raster bytes run from firstByte upward; 10 and 32 make the raster open with a
        // line feed or a space, which a reader skipping white space would swallow.
        const ZMR::CImage<unsigned char> image = Numbered(1, 2, c.firstByte);
        const std::string name = folder / "case.ppm";
        // Each case overwrites the same file, so every read sees only that case's header and
        // raster.
        jpegtest::WriteBytes(name, Join(Text(c.header), Bytes(image.m_pData, image.m_pData + 6)));
        ZMR::CImage<unsigned char> read;
        ReadPPM(read, name);
        EXPECT_EQ(read.Dump(), image.Dump());
    }
}

// A file that is not a whole 8-bit P6 picture of sane size raises an error naming it
// and the cause, before the image is touched; one that cannot be opened only says so.
TEST(PpmFile, RefusesWhatItCannotReadWholeAndLeavesTheImageUnchanged)
{
    // cause is a fragment that must appear in the error text; the full message may say more.
    struct Case {
        const char* what;
        std::string content;
        const char* cause;
    };
    const Case cases[] = {
        {"empty", "", "not a binary PPM file"},
        {"other magic", "P3\n1 1\n255\n1 2 3\n", "not a binary PPM file"},
        {"one number", "P6\n5\n255\nabc", "header cannot be read"},
        {"a comment in place of the size", "P6\n# 2 1\n", "header cannot be read"},
        {"a size glued to letters", "P6\n2 1x\n255\nabcdef", "header cannot be read"},
        {"zero columns", "P6\n0 2\n255\n", "empty picture"},
        {"negative rows", "P6\n2 -2\n255\nabcdefghijkl", "empty picture"},
        {"overflowing size", "P6\n100000 100000\n255\n", "more than the 200 megapixels"},
        {"no maximum", "P6\n1 1\n", "header cannot be read"},
        {"maximum 0", "P6\n1 1\n0\nabc", "maximum sample value 0 is not one of 1 to 65535"},
        {"maximum above 16 bits", "P6\n1 1\n70000\nabcdef", "maximum sample value 70000"},
        {"16-bit samples", "P6\n1 1\n65535\nabcdef", "16-bit samples"},
        {"sample above the maximum", "P6\n1 1\n100\n\x01\x02\x65", "above the maximum value 100"},
        {"rows missing", "P6\n2 2\n255\nabcdef", "cut short: it holds 6 of the 12 bytes"},
        {"one byte missing", "P6\n2 1\n255\nabcde", "cut short: it holds 5 of the 6 bytes"},
        {"no PPM after its magic", "P624 2999999P6\n49 92\n2", "header cannot be read"},
        {"huge raster, tiny file", "P6 24 2999999 49\n92\n2", "cut short"},
    };
    TempFolder folder;
    // A single known pixel that every refused read must leave in place.
    const ZMR::CImage<unsigned char> before = Numbered(1, 1, 50);
    const std::string name = folder / "bad.ppm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jpegtest::WriteBytes(name, Text(c.content));
        // A fresh copy for each case, so one case's damage cannot hide behind the next.
        ZMR::CImage<unsigned char> image = before;
        testing::internal::CaptureStderr();
        try {
            ReadPPM(image, name);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            // rfind at position 0 checks that the message begins with the file name and ": ".
            EXPECT_EQ(std::string(error.what()).rfind(name + ": ", 0), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
        }
        // Besides throwing, the reader also prints to stderr, and that output must name the file
        // as well.
        EXPECT_NE(testing::internal::GetCapturedStderr().find(name + ": "), std::string::npos);
        EXPECT_EQ(image.Dump(), before.Dump());
    }
    ZMR::CImage<unsigned char> image = before;
    testing::internal::CaptureStderr();
    // A file that cannot be opened does not throw; it only prints the fixed message checked below
    // and keeps the image.
    ReadPPM(image, folder / "missing.ppm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ReadPPM -- cannot read PPM file\n");
    EXPECT_EQ(image.Dump(), before.Dump());
}

TEST(PpmFile, IntAndFloatImagesHoldTheByteValues)
{
    TempFolder folder;
    // Starting at 250, the twelve bytes wrap past 255 to 0..5, so both conversions are checked on
    // small and large byte values.
    const ZMR::CImage<unsigned char> bytes = Numbered(2, 2, 250);
    WritePPM(bytes, folder / "wrap.ppm");
    ZMR::CImage<int> ints;
    ZMR::CImage<float> floats;
    ReadPPM(ints, folder / "wrap.ppm");
    ReadPPM(floats, folder / "wrap.ppm");
    // 2 x 2 pixels x 3 bands gives 12 samples in each destination type.
    ASSERT_EQ(ints.nData(), 12);
    ASSERT_EQ(floats.nData(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ints[i], bytes[i]);
        EXPECT_EQ(floats[i], bytes[i]);
    }
    testing::internal::CaptureStderr();
    // A failed read into an image that already holds data must keep its 12 samples.
    ReadPPM(floats, folder / "missing.ppm");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(floats.nData(), 12);
}

// Grey becomes grey colour, and values keep their low 8 bits: no clamping.
TEST(PpmFile, IntFloatAndMatrixPicturesAreStoredAsTruncatedBytes)
{
    TempFolder folder;
    // A one-band float picture; each grey value must be written three times as a colour pixel.
    ZMR::CImage<float> greyFloat(1, 4, 1);
    const float floats[] = {256.0f, -1.0f, 255.9f, 300.7f};
    std::copy(floats, floats + 4, greyFloat.m_pData);
    ZMR::CImage<int> colourInt(1, 1, 3);
    colourInt[0] = 257, colourInt[1] = -2, colourInt[2] = 7;
    ZMR::CImage<int> greyInt(1, 1, 1);
    greyInt[0] = 513;
    CMatrix<float> matrix(2, 1);
    matrix[0] = 12.5f, matrix[1] = 1000.0f;

    WritePPM(greyFloat, folder / "greyFloat.ppm");
    WritePPM(colourInt, folder / "colourInt.ppm");
    WritePPM(greyInt, folder / "greyInt.ppm");
    WritePPM(matrix, folder / "matrix.ppm");
    // Truncation then low 8 bits: 256 gives 0, -1 gives 255, 255.9 gives 255, and 300.7 gives 300,
    // whose low byte is 44.
    EXPECT_EQ(jpegtest::ReadBytes(folder / "greyFloat.ppm"),
              Join(Text("P6\n4 1\n255\n"), {0, 0, 0, 255, 255, 255, 255, 255, 255, 44, 44, 44}));
    // 257 keeps its low byte 1 and -2 wraps to 254.
    EXPECT_EQ(jpegtest::ReadBytes(folder / "colourInt.ppm"), Join(Text("P6\n1 1\n255\n"), {1, 254, 7}));
    EXPECT_EQ(jpegtest::ReadBytes(folder / "greyInt.ppm"), Join(Text("P6\n1 1\n255\n"), {1, 1, 1}));
    // A 2 x 1 matrix is written as one column and two rows; 12.5 truncates to 12 and 1000 keeps
    // its low byte 232.
    EXPECT_EQ(jpegtest::ReadBytes(folder / "matrix.ppm"),
              Join(Text("P6\n1 2\n255\n"), {12, 12, 12, 232, 232, 232}));
}

// Samples of a file whose maximum is below 255 are stretched to bytes, rounded.
TEST(PpmFile, SmallerMaximumValuesAreScaledToBytes)
{
    struct Case {
        int maxValue;
        Bytes samples, expected;
    };
    // Each sample becomes sample x 255 / maximum, rounded: 7 of 15 gives exactly 119, and 127 of
    // 254 gives 127.5, which rounds to 128.
    const Case cases[] = {
        {1, {0, 1, 1}, {0, 255, 255}},
        {15, {0, 7, 15}, {0, 119, 255}},
        {254, {0, 127, 254}, {0, 128, 255}},
        {255, {0, 127, 255}, {0, 127, 255}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxValue);
        // A one-pixel file whose maximum line is the case's own value.
        jpegtest::WriteBytes(folder / "scaled.ppm", Join(Text("P6\n1 1\n" + std::to_string(c.maxValue) + "\n"), c.samples));
        ZMR::CImage<unsigned char> image;
        ReadPPM(image, folder / "scaled.ppm");
        ASSERT_EQ(image.nData(), 3);
        EXPECT_EQ(Bytes(image.m_pData, image.m_pData + 3), c.expected);
    }
}

TEST(PpmFile, UnwritableFileRaisesAnError)
{
    // One path whose folder does not exist, so opening fails, and one device that reports the disk
    // full on write.
    for (const char* name : {"/nonexistent/folder/out.ppm", "/dev/full"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_THROW(WritePPM(Numbered(4, 4, 0), name), CEngineError);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(name), std::string::npos);
    }
}

TEST(PpmFile, AWriteCutShortByAFullDiskLeavesNoFileBehind)
{
    TempFolder folder;
    const std::string path = folder / "cut.ppm";
    const ZMR::CImage<unsigned char> image(64, 64, 3);
    // The macro runs the write with the disk full and then checks that no file is left at the
    // path.
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { WritePPM(image, path); }, path);
}

}  // namespace
