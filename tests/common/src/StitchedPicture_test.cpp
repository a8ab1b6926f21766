/*
 * Tests WriteStitchedPicture, which writes an image as a JPEG into a CPendingFile and takes its
 * pixel density from a source scan, and ProbeFileStart, which sorts files by their contents.
 * Nothing appears at the target until the pending file is committed. A JPEG source gives its JFIF
 * density times the scale, and a source that is not a JPEG gives a fixed 300 dots per inch. A
 * failing write throws CEngineError and leaves the earlier target and the folder as they were.
 */
#include "StitchedPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

#include "EngineError.h"
#include "ExifIdentity.h"
#include "PpmFile.h"
#include "StitchedPictureHeader.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Builds a rows-by-cols, three-channel image whose bytes are i * 7 wrapped to 0..255 (index 37
// gives 259, stored as 3), so the pixels are not uniform.
ZMR::CImage<unsigned char> Picture(int rows, int cols)
{
    ZMR::CImage<unsigned char> picture(rows, cols, 3);
    for (int i = 0; i < picture.m_nData; ++i)
        picture.m_pData[i] = static_cast<unsigned char>(i * 7);
    return picture;
}

// A small JPEG whose JFIF marker says `density` dots per inch.
void WriteScanWithDensity(const std::string& path, int density)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE in a void helper returns only from this helper, not from the calling test.
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // A density unit of 1 makes X_density and Y_density mean dots per inch in the JFIF header.
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(density);
    cinfo.Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[8 * 3] = {};
    // Writes the same all-zero row until all eight scanlines are done; only the header matters to
    // these tests.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int EntriesIn(const fs::path& folder)
{
    int n = 0;
    // Counts only the folder's own entries, not what lies inside subfolders.
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST(WriteStitchedPicture, TakesTheDensityOfTheFirstScanTimesTheScale)
{
    CTempFolder folder;
    const std::string scan = folder.Path("scan.jpg"), target = folder.Path("Stitch.jpg");
    WriteScanWithDensity(scan, 300);
    CPendingFile pending(target, LinkAtTarget::Replace);
    // The 300 dpi scan at scale 0.5 should give 150 dpi.
    WriteStitchedPicture(Picture(20, 30), pending, scan, 0.5f);
    // The write goes only into the pending file; the target appears on Commit.
    EXPECT_FALSE(fs::exists(target));
    pending.Commit();

    const StitchedPictureHeader h = ReadStitchedPictureHeader(target);
    ASSERT_TRUE(h.wellFormed) << h.problem;
    EXPECT_EQ(h.densityUnit, 1);
    EXPECT_EQ(h.xDensity, 150);
    EXPECT_EQ(h.yDensity, 150);
    // Picture takes rows then cols, so Picture(20, 30) is 30 wide and 20 high.
    EXPECT_EQ(h.pixelWidth, 30);
    EXPECT_EQ(h.pixelHeight, 20);
    EXPECT_EQ(h.make, GetExifIdentity().strMake);
    EXPECT_EQ(h.software, GetExifIdentity().strSoftwareName);
}

TEST(WriteStitchedPicture, AFirstScanThatIsNoJpegGivesAPlainDensityInsteadOfLosingThePicture)
{
    CTempFolder folder;
    const std::string scan = folder.Path("scan.ppm"), target = folder.Path("Stitch.jpg");
    WritePPM(Picture(8, 8), scan);
    CPendingFile pending(target, LinkAtTarget::Replace);
    // The scale is still 0.5, yet 300 dpi is expected below, so the fallback density is not
    // scaled.
    WriteStitchedPicture(Picture(20, 30), pending, scan, 0.5f);
    pending.Commit();

    const StitchedPictureHeader h = ReadStitchedPictureHeader(target);
    ASSERT_TRUE(h.wellFormed) << h.problem;
    EXPECT_EQ(h.densityUnit, 1);
    EXPECT_EQ(h.xDensity, 300);
    EXPECT_EQ(h.yDensity, 300);
}

TEST(WriteStitchedPicture, NoPictureOrAnUnreadableDensitySourceIsAnErrorThatLeavesTheEarlierFile)
{
    CTempFolder folder;
    const std::string scan = folder.Path("scan.jpg"), target = folder.Path("Stitch.jpg");
    WriteScanWithDensity(scan, 72);
    // Gives the target content that a failed write must not replace.
    std::ofstream(target) << "earlier picture";

    for (const std::string& source : {scan, folder.Path("gone.jpg")}) {
        CPendingFile pending(target, LinkAtTarget::Replace);
        // The first round pairs an empty picture with a readable scan; the second pairs a real
        // picture with a missing scan. Each must throw.
        const ZMR::CImage<unsigned char> picture = source == scan ? ZMR::CImage<unsigned char>() : Picture(4, 4);
        EXPECT_THROW(WriteStitchedPicture(picture, pending, source, 1.0f), CEngineError);
    }

    EXPECT_EQ(Contents(target), "earlier picture");
    // Only scan.jpg and Stitch.jpg remain, so neither failed write left a pending file behind.
    EXPECT_EQ(EntriesIn(folder.path()), 2);
}

TEST(ProbeFileStart, TellsJpegsFromOtherFiles)
{
    CTempFolder folder;
    WriteScanWithDensity(folder.Path("a.jpg"), 72);
    // A PPM under a .jpg name, so the probe must judge by the bytes and not by the extension.
    WritePPM(Picture(2, 2), folder.Path("b.jpg"));
    // Only the two opening bytes of a JPEG, too few for the probe to call it Jpeg.
    std::ofstream(folder.Path("short")) << "\xFF\xD8";
    EXPECT_EQ(ProbeFileStart(folder.Path("a.jpg")), FileStart::Jpeg);
    EXPECT_EQ(ProbeFileStart(folder.Path("b.jpg")), FileStart::Other);
    EXPECT_EQ(ProbeFileStart(folder.Path("short")), FileStart::Other);
    // A missing file is Unreadable, which is kept apart from Other.
    EXPECT_EQ(ProbeFileStart(folder.Path("none")), FileStart::Unreadable);
}

}  // namespace
