/*
 * Tests that ReadImage picks a reader from the file name's extension alone, whatever the file
 * holds. Three sources of different sizes, JPEG 4 rows, PPM 6 and raw 8, are copied under many
 * names. The row count read back shows which reader ran. A name whose extension is not handled
 * must leave the 1 x 1 image holding 42, without throwing. The folder is made in advance so that
 * names inside it can be written.
 */
#include "ReadImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ArrayIO.h"
#include "JpegFile.h"
#include "JpegTestSupport.h"
#include "PpmFile.h"

namespace {

using jpegtest::TempFolder;

// Each file holds a picture of its own size, so the reader that ran shows.
TEST(ReadImage, ChoosesTheReaderByTheFileNamesOwnExtension)
{
    TempFolder folder;
    // A folder whose name holds a dot checks that only the file's own name is looked at for an
    // extension.
    mkdir((folder / "j.doe").c_str(), 0700);
    const ZMR::CImage<unsigned char> jpeg = jpegtest::Gradient(4, 5);
    const ZMR::CImage<unsigned char> ppm = jpegtest::Gradient(6, 7);
    ZMR::CImage<float> raw(8, 9, 3);
    // Every raw sample is 17, so the dump comparison proves the whole raster came through the raw
    // reader.
    raw = 17.0f;
    WriteJPEG(jpeg, folder / "source.jpg");
    WritePPM(ppm, folder / "source.ppm");
    Write<float>(raw, folder / "source.im");
    const std::vector<unsigned char> jpegBytes = jpegtest::ReadBytes(folder / "source.jpg");
    const std::vector<unsigned char> ppmBytes = jpegtest::ReadBytes(folder / "source.ppm");
    const std::vector<unsigned char> rawBytes = jpegtest::ReadBytes(folder / "source.im");

    struct Case {
        std::string name;
        const std::vector<unsigned char>* bytes;
        // 4 means the JPEG reader ran, 6 the PPM reader and 8 the raw reader.
        int rows;  // 1: left untouched
    };
    const Case cases[] = {
        {"scan.jpg", &jpegBytes, 4},
        {"scan.JPG", &jpegBytes, 4},
        {"scan.Jpg", &jpegBytes, 4},
        {"scan.ppm", &ppmBytes, 6},
        {"scan.PPM", &ppmBytes, 6},
        {"scan.im", &rawBytes, 8},
        {"scan", &rawBytes, 8},
        {"scan.jpeg", &jpegBytes, 1},
        {"scan.tif", &jpegBytes, 1},
        {"scan.tiff", &jpegBytes, 1},
        {"scan.png", &jpegBytes, 1},
        {"j.doe/scan", &rawBytes, 8},
        {"j.doe/results\\imfilen3", &rawBytes, 8},
        {"j.doe/scan.jpg", &jpegBytes, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        jpegtest::WriteBytes(path, *c.bytes);
        // A 1 x 1 image set to 42, so an untouched result can be told from any read.
        ZMR::CImage<float> image(1, 1, 1);
        image = 42.0f;
        ReadImage(image, path);
        EXPECT_EQ(image.nRows(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(image[0], 42.0f);
        }
        if (c.rows == 8) {
            EXPECT_EQ(image.Dump(), raw.Dump());
        }
    }
}

}  // namespace
