/*
 * Exercises the JPEG reader and writer end to end through files in a temporary folder. Pictures
 * made by the support helpers are written with WriteJPEG, then read back with ReadJPEG or the
 * older read_JPEG_file and compared by pixels, sizes and raw bytes. The failure cases write
 * damaged or refused inputs on purpose. They check that a CEngineError names the file, that stderr
 * carries the same prefix and that the target image is left empty. Each stderr capture is closed
 * with GetCapturedStderr after the try block, so a throw still ends it. The last test drives
 * cancellation through a shared atomic flag.
 */
#include "JpegFile.h"

#include <gtest/gtest.h>

#include "EngineCancel.h"
#include "EngineError.h"
#include "FullDisk.h"
#include "JpegTestSupport.h"

namespace {

using jpegtest::Fixture;
using jpegtest::TempFolder;

TEST(JpegFile, RoundTripKeepsPixelsAndTheLibraryHeader)
{
    TempFolder folder;
    const std::string name = folder / "gradient.jpg";
    const ZMR::CImage<unsigned char> original = jpegtest::Gradient(17, 23);
    WriteJPEG(original, name, 98);

    const std::vector<unsigned char> bytes = jpegtest::ReadBytes(name);
    ASSERT_GT(bytes.size(), 20u);
    // The file must open with the SOI marker and the default APP0 JFIF segment of length 16 that
    // libjpeg writes itself.
    const std::vector<unsigned char> start(bytes.begin(), bytes.begin() + 11);
    EXPECT_EQ(start, (std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}));

    ZMR::CImage<unsigned char> read;
    ReadJPEG(read, name);
    // A 17 x 23 picture reads back with rows as nRows and columns as nCols, and always three
    // bands.
    ASSERT_EQ(read.nRows(), 17);
    ASSERT_EQ(read.nCols(), 23);
    ASSERT_EQ(read.nBands(), 3);
    // Chroma is subsampled by default: a few levels off on a steep gradient.
    EXPECT_LE(jpegtest::LargestDifference(original, read), 6);

    unsigned char* buffer = nullptr;
    int width = 0, height = 0;
    // The older entry point returns 1 on success and hands back a new[] buffer laid out like the
    // CImage data, so the two readers must agree byte for byte. The caller owns the buffer and
    // frees it with delete[].
    ASSERT_EQ(read_JPEG_file(name.c_str(), buffer, width, height), 1);
    EXPECT_EQ(width, 23);
    EXPECT_EQ(height, 17);
    EXPECT_TRUE(std::equal(buffer, buffer + read.nData(), read.m_pData));
    delete[] buffer;
}

TEST(JpegFile, IntAndFloatImagesHoldTheByteValues)
{
    TempFolder folder;
    const std::string name = folder / "gradient.jpg";
    // Default quality; only the element types of the destination images differ.
    WriteJPEG(jpegtest::Gradient(5, 7), name);
    ZMR::CImage<unsigned char> bytes;
    ZMR::CImage<int> ints;
    // Starts non-empty (1 x 1 x 1), so the last check shows that a failed read clears the image
    // instead of keeping old contents.
    ZMR::CImage<float> floats(1, 1, 1);
    ReadJPEG(bytes, name);
    ReadJPEG(ints, name);
    ReadJPEG(floats, name);
    // Size dumps are compared as text, so rows, columns and bands must all match.
    ASSERT_EQ(ints.size().Dump(), bytes.size().Dump());
    ASSERT_EQ(floats.size().Dump(), bytes.size().Dump());
    for (int i = 0; i < bytes.nData(); ++i) {
        EXPECT_EQ(ints[i], bytes[i]);
        EXPECT_EQ(floats[i], bytes[i]);
    }
    testing::internal::CaptureStderr();
    ReadJPEG(floats, folder / "missing.jpg");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(floats.isEmpty());
}

TEST(JpegFile, GreyFloatPictureIsWrittenAsGreyColourWithWrappedValues)
{
    TempFolder folder;
    struct Case {
        float value;
        int expected;
    };
    // Floats become bytes with wrap-around, not clamping: 256 gives 0, -1 gives 255, and 128.7 is
    // truncated to 128. A tolerance of 1 absorbs JPEG loss on a flat picture.
    for (const Case& c : {Case{256.0f, 0}, Case{-1.0f, 255}, Case{128.7f, 128}}) {
        SCOPED_TRACE(c.value);
        ZMR::CImage<float> grey(8, 8, 1);
        grey = c.value;
        WriteJPEG(grey, folder / "grey.jpg", 98);
        ZMR::CImage<unsigned char> read;
        ReadJPEG(read, folder / "grey.jpg");
        // One float band is written as three colour bands.
        ASSERT_EQ(read.size().Dump(), "8 8 3 \n");
        for (int i = 0; i < read.nData(); ++i)
            EXPECT_NEAR(read[i], c.expected, 1) << i;
    }
}

TEST(JpegFile, QualityDefaultsTo85)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> image = jpegtest::Gradient(16, 16);
    WriteJPEG(image, folder / "default.jpg");
    WriteJPEG(image, folder / "q85.jpg", 85);
    WriteJPEG(image, folder / "q98.jpg", 98);
    // Identical bytes show that the default quality is 85 and that the encoder gives the same
    // output for equal input. The q98 file differing shows the quality argument is not ignored.
    EXPECT_EQ(jpegtest::ReadBytes(folder / "default.jpg"), jpegtest::ReadBytes(folder / "q85.jpg"));
    EXPECT_NE(jpegtest::ReadBytes(folder / "default.jpg"), jpegtest::ReadBytes(folder / "q98.jpg"));
}

TEST(JpegFile, MissingFileLeavesEverythingUntouched)
{
    const std::string name = "/nonexistent/folder/scan.jpg";
    testing::internal::CaptureStderr();
    ZMR::CImage<unsigned char> image(2, 2, 3);
    ReadJPEG(image, name);
    unsigned char* buffer = nullptr;
    // -7 is a sentinel: if it is still there afterwards, the failed call never wrote width or
    // height.
    int width = -7, height = -7;
    EXPECT_EQ(read_JPEG_file(name.c_str(), buffer, width, height), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    // The image started as 2 x 2 x 3, so emptiness here shows that a failed read clears its
    // target.
    EXPECT_TRUE(image.isEmpty());
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    EXPECT_NE(messages.find("can't open " + name + "\n"), std::string::npos);
}

TEST(JpegFile, GreyScanIsReadAsRgbAndCmykScanIsRefused)
{
    TempFolder folder;
    Fixture grey;
    grey.space = JCS_GRAYSCALE;
    grey.rows = 5;
    grey.cols = 9;
    jpegtest::WriteFixture(folder / "grey.jpg", grey);
    ZMR::CImage<unsigned char> image;
    // A one-band scan is expanded to three equal bands per pixel, which the loop checks in steps
    // of three.
    ReadJPEG(image, folder / "grey.jpg");
    ASSERT_EQ(image.nRows(), 5);
    ASSERT_EQ(image.nCols(), 9);
    ASSERT_EQ(image.nBands(), 3);
    for (int i = 0; i < image.nData(); i += 3) {
        EXPECT_EQ(image[i], image[i + 1]);
        EXPECT_EQ(image[i], image[i + 2]);
    }

    Fixture cmyk;
    cmyk.space = JCS_CMYK;
    jpegtest::WriteFixture(folder / "cmyk.jpg", cmyk);
    testing::internal::CaptureStderr();
    try {
        // The image still holds the grey scan from above; after the refusal it must be empty as
        // well.
        ReadJPEG(image, folder / "cmyk.jpg");
        ADD_FAILURE() << "a CMYK scan was read";
    } catch (const CEngineError& error) {
        EXPECT_NE(std::string(error.what()).find(folder / "cmyk.jpg"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("CMYK"), std::string::npos);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.isEmpty());
}

// Each damaged file raises an error that names it; the test process lives on.
TEST(JpegFile, DamagedFilesRaiseAnErrorNamingTheFile)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> image = jpegtest::Gradient(32, 32);
    WriteJPEG(image, folder / "good.jpg", 90);
    const std::vector<unsigned char> good = jpegtest::ReadBytes(folder / "good.jpg");

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* cause;
    };
    std::vector<unsigned char> garbledHeader = good;
    // Bytes 20 to 199 are overwritten with i * 37 cut to a byte (i = 20 gives 740 mod 256 = 228).
    // This wrecks the tables that follow the 20-byte JFIF segment.
    for (std::size_t i = 20; i < 200; ++i)
        garbledHeader[i] = static_cast<unsigned char>(i * 37);
    // An end-of-image marker early in the pixel data.
    std::vector<unsigned char> markerInData = good;
    // ScanDataAt gives the first byte after the start-of-scan segment, so an EOI marker four bytes
    // later ends the scan early. middle lies halfway through the pixel data and sets the length of
    // the truncated case.
    const std::size_t data = jpegtest::ScanDataAt(good);
    ASSERT_LT(data + 6, good.size());
    const std::size_t middle = (data + good.size()) / 2;
    markerInData[data + 4] = 0xFF;
    markerInData[data + 5] = 0xD9;
    // A few bytes whose header declares 20000 x 20000 pixels.
    std::vector<unsigned char> hugeHeader = good;
    const std::size_t frame = jpegtest::FrameHeaderAt(good);
    ASSERT_LT(frame + 9, good.size());
    // Height sits at +5 and width at +7 of the frame header, each big-endian. 20000 is stored as
    // 20000 >> 8 followed by its low byte, which declares 400 megapixels.
    for (std::size_t at : {frame + 5, frame + 7}) {
        hugeHeader[at] = 20000 >> 8;
        hugeHeader[at + 1] = 20000 & 0xFF;
    }
    // An empty cause matches any message, because find of an empty string returns 0. Those cases
    // therefore check only the file-name prefix.
    const Case cases[] = {
        {"empty file", {}, ""},
        {"not a JPEG", {'P', '6', '\n', '1', ' ', '1', '\n'}, ""},
        {"garbled tables", garbledHeader, ""},
        {"cut inside the header", std::vector<unsigned char>(good.begin(), good.begin() + 100), ""},
        {"cut inside the pixel data", std::vector<unsigned char>(good.begin(), good.begin() + middle),
         "damaged or cut short (Premature end of JPEG file)"},
        {"marker inside the pixel data", markerInData, "damaged or cut short (Corrupt JPEG data"},
        {"header of 400 megapixels", hugeHeader, "20000 x 20000 pixels, more than the 200 megapixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = folder / "damaged.jpg";
        jpegtest::WriteBytes(name, c.bytes);
        ZMR::CImage<unsigned char> read;
        testing::internal::CaptureStderr();
        try {
            ReadJPEG(read, name);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            // rfind with a start of 0 is a prefix test: the message must begin with the path and a
            // colon.
            EXPECT_EQ(std::string(error.what()).rfind(name + ": ", 0), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
        }
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(name + ": "), std::string::npos);
        EXPECT_TRUE(read.isEmpty());
    }
}

// Bytes between the pixel data and the end marker leave every pixel as it was: the
// scan is read, and the warning names it.
TEST(JpegFile, AWarningThatLeavesThePixelsWholeNamesTheScan)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> image = jpegtest::Gradient(64, 64);
    WriteJPEG(image, folder / "good.jpg", 90);
    ZMR::CImage<unsigned char> expected;
    ReadJPEG(expected, folder / "good.jpg");
    std::vector<unsigned char> bytes = jpegtest::ReadBytes(folder / "good.jpg");
    // Sixty-four bytes of 0x55 go just before the last two bytes, the end-of-image marker. The
    // scan itself stays whole and only a warning results.
    bytes.insert(bytes.end() - 2, 64, 0x55);
    const std::string name = folder / "trailing.jpg";
    jpegtest::WriteBytes(name, bytes);

    ZMR::CImage<unsigned char> read;
    testing::internal::CaptureStderr();
    ReadJPEG(read, name);
    const std::string messages = testing::internal::GetCapturedStderr();
    // The dumps compare every pixel of the warned read with a clean read of the same picture.
    EXPECT_EQ(read.Dump(), expected.Dump());
    EXPECT_NE(messages.find(name + ": Corrupt JPEG data"), std::string::npos) << messages;
}

TEST(JpegFile, WritesThatCannotSucceedRaiseAnError)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> image = jpegtest::Gradient(8, 8);
    struct Case {
        const char* what;
        std::string name;
        ZMR::CImage<unsigned char> image;
        const char* expected;
    };
    // The link's target does not exist; the writer must still refuse because the name itself is a
    // link.
    ASSERT_EQ(::symlink((folder / "elsewhere.jpg").c_str(), (folder / "link.jpg").c_str()), 0);
    // Unlike the grey float picture above, a one-band byte image is refused with an error asking
    // for 3 bands. An empty image gets an error that starts with the file name.
    const Case cases[] = {
        {"missing folder", "/nonexistent/folder/out.jpg", image, "can't open /nonexistent/folder/out.jpg"},
        {"a device", "/dev/full", jpegtest::Gradient(64, 64), "/dev/full is not a file"},
        {"a link", folder / "link.jpg", image, "link.jpg is a link; nothing is written through it"},
        {"empty image", folder / "empty.jpg", ZMR::CImage<unsigned char>(), "empty.jpg: "},
        {"grey byte image", folder / "grey.jpg", ZMR::CImage<unsigned char>(4, 4, 1), "3 bands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        try {
            WriteJPEG(c.image, c.name);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
        testing::internal::GetCapturedStderr();
    }
}

// Noise does not compress: its file outgrows the room a full disk leaves.
ZMR::CImage<unsigned char> Noise(int rows, int cols)
{
    ZMR::CImage<unsigned char> image(rows, cols, 3);
    // The seed is fixed: the state is advanced by a multiply-add with unsigned wrap-around and its
    // top 8 bits become each sample, so every run writes the same noise.
    unsigned state = 12345;
    for (int i = 0; i < image.nData(); ++i) {
        state = state * 1103515245u + 12345u;
        image[i] = static_cast<unsigned char>(state >> 24);
    }
    return image;
}

TEST(JpegFile, AWriteCutShortByAFullDiskLeavesNoFileBehind)
{
    TempFolder folder;
    const std::string path = folder / "cut.jpg";
    const ZMR::CImage<unsigned char> image = Noise(96, 96);
    // Noise keeps the compressed file large. The macro from FullDisk.h takes the write as a
    // callable together with the path it must not leave behind.
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { WriteJPEG(image, path); }, path);

    // A device named as the output is written to, never removed.
    testing::internal::CaptureStderr();
    // /dev/full opens but fails every write, so WriteJPEG throws; the device must still exist
    // afterwards.
    EXPECT_THROW(WriteJPEG(image, "/dev/full"), CEngineError);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(jpegtest::FileExists("/dev/full"));
}

}  // namespace

// A canceled run stops a decode on its way and keeps nothing of it.
TEST(JpegFile, ADecodeStopsWhenTheRunIsCanceled)
{
    TempFolder folder;
    WriteJPEG(jpegtest::Gradient(256, 256), folder / "scan.jpg", 90);
    // The flag is already set when the watch is made, so the first decode is canceled.
    std::atomic<bool> canceled{true};
    const CEngineCancelWatch watch(canceled);
    ZMR::CImage<float> image;
    EXPECT_THROW(ReadJPEG(image, folder / "scan.jpg"), CEngineCanceled);
    EXPECT_TRUE(image.isEmpty());
    // Clearing the flag while the watch is still in scope lets the same read succeed. So the flag
    // is read during decoding, not when the watch is created.
    canceled = false;
    ReadJPEG(image, folder / "scan.jpg");
    EXPECT_EQ(image.nRows(), 256);
}
