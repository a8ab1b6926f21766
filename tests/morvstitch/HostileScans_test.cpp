// morvstitch given scans that are damaged, lie about their size, or are of a kind it
// does not read: a clear error naming the scan, and nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostileRun.h"
#include "JpegFile.h"
#include "PpmFile.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// The whole file as bytes, read through ReadWhole.
Bytes BytesOf(const std::string& path)
{
    const std::string text = ReadWhole(path);
    return Bytes(text.begin(), text.end());
}

// The file is truncated first, so a spoilt file never keeps bytes from an older one.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the index of the first 0xFF followed by marker, or bytes.size() when there is none. The
// loop stops 3 bytes short of the end, so any match has at least two bytes after it.
std::size_t MarkerAt(const Bytes& bytes, unsigned char marker)
{
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == marker)
            return i;
    return bytes.size();
}

// The second scan of a pair, spoilt in one way.
struct DamageCase {
    const char* what;
    const char* extension;  // of the spoilt scan
    // Builds the spoilt file from the good scan's JPEG bytes, its "P6\n<cols> <rows>\n" line and
    // its raw pixels; each case uses only what it needs.
    Bytes (*spoil)(const Bytes& jpeg, const std::string& ppmHeader, const Bytes& raster);
    // The text expected after "morvstitch: <spoilt path>: ".
    const char* cause;
};

Bytes CutInPixelData(const Bytes& jpeg, const std::string&, const Bytes&)
{
    // The cut falls halfway between the 0xDA marker and the end. With the marker at 600 of 5000
    // bytes, 2800 bytes are kept, so everything before the marker is whole and what follows it
    // stops short.
    const std::size_t data = MarkerAt(jpeg, 0xDA);
    return Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>((data + jpeg.size()) / 2));
}

// A file of a few kilobytes whose header declares 27000 x 26000 pixels.
Bytes LyingAboutItsSize(const Bytes& jpeg, const std::string&, const Bytes&)
{
    // Only the first 2600 bytes are kept, so the file stays a few kilobytes whatever its pixels.
    Bytes bytes(jpeg.begin(), jpeg.begin() + 2600);
    // The four bytes from frame + 5 get first 26000, then 27000, each high byte first. For 26000
    // that gives 101 then 144, since 101 * 256 + 144 = 26000. The expected message names them as
    // 27000 x 26000.
    const std::size_t frame = MarkerAt(bytes, 0xC0);
    const int sides[2] = {26000, 27000};
    for (int k = 0; k < 2; ++k) {
        bytes[frame + 5 + 2 * k] = static_cast<char>(sides[k] >> 8);
        bytes[frame + 6 + 2 * k] = static_cast<char>(sides[k] & 0xFF);
    }
    return bytes;
}

Bytes Ppm(const std::string& header, const Bytes& raster)
{
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), raster.begin(), raster.end());
    return bytes;
}

// "P6\n<cols> <rows>\n" of the scan, then a maximum and raster of the case's own.
Bytes PpmMissingRows(const Bytes&, const std::string& sizeLine, const Bytes& raster)
{
    // Half the raster follows a line that declares the full size, so rows are missing.
    return Ppm(sizeLine + "255\n", Bytes(raster.begin(), raster.begin() + static_cast<long>(raster.size() / 2)));
}

Bytes Ppm16Bit(const Bytes&, const std::string& sizeLine, const Bytes& raster)
{
    // Each 8-bit sample is followed by a zero byte, giving twice the bytes, as 16-bit samples
    // under a maximum of 65535 would take.
    Bytes twice;
    for (char c : raster) {
        twice.push_back(c);
        twice.push_back(0);
    }
    return Ppm(sizeLine + "65535\n", twice);
}

Bytes PpmMaximumZero(const Bytes&, const std::string& sizeLine, const Bytes& raster)
{
    // The raster is whole; only the maximum of 0 is wrong.
    return Ppm(sizeLine + "0\n", raster);
}

Bytes PpmOfAnotherKind(const Bytes&, const std::string&, const Bytes&)
{
    // An ASCII PPM of 2 x 1 pixels, valid as such; the run must turn it away as not binary.
    const std::string ascii = "P3\n2 1\n255\n1 2 3 4 5 6\n";
    return Bytes(ascii.begin(), ascii.end());
}

class DamagedScans : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedScans, AreAnErrorNamingTheScanAndWriteNothing)
{
    const DamageCase& c = GetParam();
    CTempFolder scans, logs;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    const std::string good = set.PiecePaths()[0];
    const std::string source = set.PiecePaths()[1];
    // The second scan is decoded so the PPM cases get its size line and raster.
    ZMR::CImage<unsigned char> pixels;
    ReadJPEG(pixels, source);
    const std::string sizeLine = "P6\n" + std::to_string(pixels.nCols()) + " " + std::to_string(pixels.nRows()) + "\n";
    // The raster is the pixel buffer byte for byte, nData() bytes long.
    const Bytes raster(pixels.m_pData, pixels.m_pData + pixels.nData());
    const std::string spoilt = scans.Path(std::string("spoilt") + c.extension);
    WriteBytes(spoilt, c.spoil(BytesOf(source), sizeLine, raster));
    // Only the good scan and the spoilt one are left; the snapshot taken next is what the run must
    // leave unchanged.
    fs::remove(source);
    const FolderState before = FolderState::Of(scans.path().string());

    const ProgramRun run = RunProgram({kMorvStitch, good, spoilt}, logs.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The message must name the spoilt file by the path it was given.
    EXPECT_NE(run.err.find("morvstitch: " + spoilt + ": " + c.cause), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderState::Of(scans.path().string()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DamagedScans,
    ::testing::Values(DamageCase{"JpegCutInItsPixelData", ".jpg", CutInPixelData, "the picture data is damaged or cut short"},
                      DamageCase{"JpegLyingAboutItsSize", ".jpg", LyingAboutItsSize,
                                 "its header declares 27000 x 26000 pixels, more than the 200 megapixels"},
                      DamageCase{"PpmMissingRows", ".ppm", PpmMissingRows, "cut short"},
                      DamageCase{"Ppm16Bit", ".ppm", Ppm16Bit, "it holds 16-bit samples"},
                      DamageCase{"PpmMaximumZero", ".ppm", PpmMaximumZero, "its maximum sample value 0"},
                      DamageCase{"PpmOfAnotherKind", ".ppm", PpmOfAnotherKind, "not a binary PPM file"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

// The picture's size cap counts the scans it draws: a huge scan that overlaps nothing
// leaves the picture as large as the others make it.
TEST(HostileScans, ALeftOutScanDoesNotShrinkThePicture)
{
    CTempFolder scans, logs;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    // The two scans alone give the size the picture is expected to have.
    const ProgramRun alone = RunProgram({kMorvStitch, set.PiecePaths()[0], set.PiecePaths()[1]}, logs.path().string());
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    ZMR::CImage<unsigned char> expected;
    ReadJPEG(expected, Trimmed(alone.out));
    // Removed, so the picture read after the second run can only be that run's.
    fs::remove(Trimmed(alone.out));

    // 36 megapixels of one grey: no features, so no overlap with anything.
    const std::string flat = scans.Path("zz_flat.jpg");
    // 6000 x 6000 is 36 megapixels, three channels each set to 128, written at quality 50.
    ZMR::CImage<unsigned char> grey(6000, 6000, 3);
    grey = 128;
    WriteJPEG(grey, flat, 50);
    const ProgramRun run = RunProgram({kMorvStitch, set.PiecePaths()[0], set.PiecePaths()[1], flat}, logs.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The flat scan must be reported as left out for lack of overlap, and the run must still
    // succeed.
    EXPECT_NE(run.err.find("insufficient_overlap"), std::string::npos) << run.err;
    ZMR::CImage<unsigned char> picture;
    ReadJPEG(picture, Trimmed(run.out));
    // Rows and columns equal to those of the two-scan run are what show the flat scan did not
    // count toward the size cap.
    EXPECT_EQ(picture.nRows(), expected.nRows());
    EXPECT_EQ(picture.nCols(), expected.nCols());
}

}  // namespace
