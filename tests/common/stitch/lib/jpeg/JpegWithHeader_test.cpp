/*
 * Tests the writer that builds a JPEG with the program's own JFIF and EXIF header, density copied
 * and scaled from a source JPEG, and libjpeg adding only the tables, frame and scan. WriteStitched
 * writes a fixture source, calls WriteJPEGwHeader with stderr captured, and returns the result
 * flag, the file bytes and the messages. ExifBlock parses the APP1 segment at its fixed offset
 * with libexif, and TableMarkers walks the segments libjpeg added. exiftool and djpeg read the
 * result independently. One test changes the process-wide EXIF identity and puts the built one
 * back at the end.
 */
#include "JpegWithHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>

#include "EngineError.h"
#include "ExifIdentity.h"
#include "JfifExifHeader.h"
#include "JpegFile.h"
#include "JpegTestSupport.h"
#include "PpmFile.h"

namespace {

using jpegtest::Fixture;
using jpegtest::TempFolder;
using Bytes = std::vector<unsigned char>;

// Reads the big-endian 16-bit word at offset at, the form JPEG uses for lengths and sizes.
int Word(const Bytes& bytes, std::size_t at)
{
    return bytes[at] << 8 | bytes[at + 1];
}

// The EXIF block of the APP1 segment as written, without libexif's own fix-ups.
struct ExifBlock {
    explicit ExifBlock(const Bytes& file)
    {
        // The APP1 length word sits at 22, after 20 bytes of SOI and JFIF segment plus the APP1
        // marker. Minus its own two bytes, it is the size of the block that starts at 24.
        const std::size_t length = Word(file, 22) - 2;
        data = exif_data_new();
        // Unknown tags are kept as well, so the checks see exactly the tags that were written.
        exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        exif_data_load_data(data, file.data() + 24, static_cast<unsigned int>(length));
    }
    ~ExifBlock() { exif_data_unref(data); }
    ExifEntry* Entry(ExifIfd ifd, ExifTag tag) const { return exif_content_get_entry(data->ifd[ifd], tag); }
    ExifLong Long(ExifIfd ifd, ExifTag tag) const
    {
        ExifEntry* entry = Entry(ifd, tag);
        // A missing tag gives 0. The bytes are read in Intel order because the block starts with
        // II. For a rational tag such as the resolution, this is the numerator.
        return entry ? exif_get_long(entry->data, EXIF_BYTE_ORDER_INTEL) : 0;
    }
    std::string Text(ExifTag tag) const
    {
        ExifEntry* entry = Entry(EXIF_IFD_EXIF, tag);
        // A missing or non-ASCII tag gives "(missing)". Otherwise every stored byte is kept,
        // including a terminator if one is stored.
        if (!entry || entry->format != EXIF_FORMAT_ASCII)
            return "(missing)";
        return std::string(reinterpret_cast<const char*>(entry->data), entry->size);
    }
    ExifData* data;
};

struct Written {
    bool ok;
    Bytes bytes;
    std::string messages;
};

Written WriteStitched(const TempFolder& folder, const Fixture& source, const ZMR::CImage<unsigned char>& picture,
                      float scaleRes)
{
    jpegtest::WriteFixture(folder / "source.jpg", source);
    const std::string out = folder / "stitched.jpg";
    // Removing the old output makes a write that creates nothing read back as an empty vector, not
    // as the previous case's file.
    std::remove(out.c_str());
    testing::internal::CaptureStderr();
    // Quality 98; scaleRes multiplies the source's density.
    const bool ok = WriteJPEGwHeader(picture, out.c_str(), (folder / "source.jpg").c_str(), 98, scaleRes);
    const std::string messages = testing::internal::GetCapturedStderr();
    return {ok, jpegtest::ReadBytes(out), messages};
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    // pclose is the deleter, so the pipe is closed on every return, and a failed popen gives empty
    // output. Only stdout is read; commands add 2>&1 where error text should show.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 256> chunk;
    // fgets reads at most 255 characters per pass, so long lines arrive in pieces that are simply
    // joined.
    while (std::fgets(chunk.data(), chunk.size(), pipe.get()))
        output += chunk.data();
    return output;
}

// Offsets of the markers between the program's header and the first scan.
std::vector<std::size_t> TableMarkers(const Bytes& bytes, std::size_t from)
{
    std::vector<std::size_t> markers;
    std::size_t at = from;
    // Stops at the start-of-scan marker, at a byte that is not 0xFF, or when fewer than 4 bytes
    // remain. Each length counts its own two bytes, so the next marker is at at + 2 + length.
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        markers.push_back(at);
        if (bytes[at + 1] == 0xDA)
            break;
        at += 2 + Word(bytes, at + 2);
    }
    return markers;
}

TEST(JpegWithHeader, StitchedPictureHasTheProgramsHeaderThenTheCompressedStream)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> picture = jpegtest::Gradient(24, 40);
    Fixture source;  // JFIF unit 1, 300 x 300 dpi
    // scaleRes 0.5 halves the source's 300 dpi to 150.
    const Written written = WriteStitched(folder, source, picture, 0.5f);
    ASSERT_TRUE(written.ok);
    const Bytes& bytes = written.bytes;
    ASSERT_GT(bytes.size(), 200u);

    const Bytes jfifHeader = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0,
                              1, 2, 1, 0, 150, 0, 150, 0, 0, 0xFF, 0xE1};
    // The 22-byte prefix is fixed by the program: the density words carry the halved 150, and the
    // APP1 marker starts at 20.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 22), jfifHeader);
    const std::size_t exifLength = Word(bytes, 22) - 2;
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 32), (Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}));
    // The quantisation table marker follows the EXIF block at once, and the file ends with EOI.
    EXPECT_EQ(Word(bytes, 24 + exifLength), 0xFFDB);
    EXPECT_EQ(Word(bytes, bytes.size() - 2), 0xFFD9);

    // libjpeg's part: tables, a baseline frame of components 0, 1, 2 at 1 x 1 on
    // table 0, and no second file header.
    int frames = 0;
    for (std::size_t at : TableMarkers(bytes, 24 + exifLength)) {
        // No SOI or APPn marker may appear in libjpeg's part, or the file would carry two headers.
        EXPECT_FALSE(bytes[at + 1] == 0xD8 || (bytes[at + 1] >= 0xE0 && bytes[at + 1] <= 0xEF)) << at;
        if (bytes[at + 1] != 0xC0)
            continue;
        ++frames;
        // Height comes before width. Each of the three components then has sampling 0x11, so
        // chroma is not subsampled.
        EXPECT_EQ(Word(bytes, at + 5), 24);
        EXPECT_EQ(Word(bytes, at + 7), 40);
        ASSERT_EQ(bytes[at + 9], 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Bytes(bytes.begin() + at + 10 + 3 * c, bytes.begin() + at + 13 + 3 * c),
                      (Bytes{static_cast<unsigned char>(c), 0x11, 0}));
    }
    EXPECT_EQ(frames, 1);

    const ExifBlock exif(bytes);
    // The resolution numerators equal the scaled density, and the pixel dimensions are the
    // picture's columns and rows.
    EXPECT_EQ(exif.Long(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION), 150u);
    EXPECT_EQ(exif.Long(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION), 150u);
    EXPECT_EQ(exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION), 40u);
    EXPECT_EQ(exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION), 24u);
    ExifEntry* colorSpace = exif.Entry(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE);
    ASSERT_NE(colorSpace, nullptr);
    // Colour space 1 is sRGB, which exiftool also reports below.
    EXPECT_EQ(exif_get_short(colorSpace->data, EXIF_BYTE_ORDER_INTEL), 1);

    // The writer prints its scale and both densities to stderr, and these exact lines are part of
    // what is checked.
    EXPECT_NE(written.messages.find("scaleRes = 0.5\n"), std::string::npos);
    EXPECT_NE(written.messages.find("cinfoSrc.X_density = 300; cinfoSrc.Y_density = 300\n"), std::string::npos);
    EXPECT_NE(written.messages.find("cinfoOut.X_density = 150; cinfoOut.Y_density = 150\n"), std::string::npos);

    const std::string fileName = folder / "stitched.jpg";
    // exiftool's -S prints Tag: value lines, which the finds rely on; the tool must be on the
    // PATH.
    const std::string tags = RunCommand("exiftool -S -Make -Software -XResolution -YResolution -ExifImageWidth "
                                 "-ExifImageHeight -ColorSpace '" + fileName + "'");
    EXPECT_NE(tags.find("Make: " + std::string(GetExifIdentity().strMake) + "\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Software: " + std::string(GetExifIdentity().strSoftwareName) + "\n"), std::string::npos)
        << tags;
    EXPECT_NE(tags.find("XResolution: 150\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("YResolution: 150\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("ExifImageWidth: 40\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("ExifImageHeight: 24\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("ColorSpace: sRGB\n"), std::string::npos) << tags;

    const std::string decoded = folder / "decoded.ppm";
    // djpeg decodes the file with libjpeg's own tool, independent of this program's reader. 2>&1
    // puts any error into the output, so a failed comparison shows it.
    ASSERT_EQ(RunCommand("djpeg -ppm -outfile '" + decoded + "' '" + fileName + "' 2>&1 && echo decoded"), "decoded\n");
    ZMR::CImage<unsigned char> pixels;
    ReadPPM(pixels, decoded);
    ASSERT_EQ(pixels.size().Dump(), picture.size().Dump());
    // The bound is tighter than the round-trip test's 6, which that test puts down to chroma
    // subsampling; here the frame uses 1 x 1 sampling.
    EXPECT_LE(jpegtest::LargestDifference(pixels, picture), 3);
}

TEST(JpegWithHeader, DensityComesFromTheSourcesJfifSegmentScaled)
{
    struct Case {
        const char* what;
        Fixture source;
        float scaleRes;
        int unit, xDensity, yDensity;
    };
    const auto jfif = [](UINT8 unit, UINT16 x, UINT16 y) {
        Fixture f;
        f.unit = unit;
        f.xDensity = x;
        f.yDensity = y;
        return f;
    };
    Fixture exifOnly = jfif(2, 72, 72);
    exifOnly.jfif = false;
    exifOnly.exifSegment = true;
    Fixture bare = jfif(2, 72, 72);
    bare.jfif = false;
    // Density is the source's JFIF value times scaleRes, rounded: 3 x 0.5 = 1.5 gives 2, and 72 x
    // 1.25 gives 90. Without a JFIF segment in the source, with or without EXIF, the unit falls
    // back to 1 and the density to 300 whatever scaleRes is; otherwise 72 at scale 3.0 would give
    // 216.
    const Case cases[] = {
        {"halved dpi", jfif(1, 300, 300), 0.5f, 1, 150, 150},
        {"rounded after scaling", jfif(1, 3, 3), 0.5f, 1, 2, 2},
        {"enlarged", jfif(1, 72, 72), 1.25f, 1, 90, 90},
        {"x and y apart", jfif(1, 300, 200), 1.0f, 1, 300, 200},
        {"aspect ratio only", jfif(0, 1, 1), 2.0f, 0, 2, 2},
        {"per centimetre", jfif(2, 118, 118), 1.0f, 2, 118, 118},
        {"EXIF without JFIF", exifOnly, 0.5f, 1, 300, 300},
        {"no segment at all", bare, 3.0f, 1, 300, 300},
    };
    TempFolder folder;
    const ZMR::CImage<unsigned char> picture = jpegtest::Gradient(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Written written = WriteStitched(folder, c.source, picture, c.scaleRes);
        ASSERT_TRUE(written.ok);
        // The fixtures are JFIF 1.01: the picture still says 1.02.
        const Bytes expected = {1, 2, static_cast<unsigned char>(c.unit),
                                static_cast<unsigned char>(c.xDensity >> 8), static_cast<unsigned char>(c.xDensity),
                                static_cast<unsigned char>(c.yDensity >> 8), static_cast<unsigned char>(c.yDensity)};
        // Bytes 11 to 17 hold the version, the unit, then X and Y density as big-endian words.
        EXPECT_EQ(Bytes(written.bytes.begin() + 11, written.bytes.begin() + 18), expected);
        const ExifBlock exif(written.bytes);
        // The EXIF resolutions carry the same numbers as the JFIF densities.
        EXPECT_EQ(exif.Long(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION), static_cast<ExifLong>(c.xDensity));
        EXPECT_EQ(exif.Long(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION), static_cast<ExifLong>(c.yDensity));
    }
}

TEST(JpegWithHeader, EachProgramSignsWithItsOwnMakeAndSoftware)
{
    struct Case {
        const char* program;
        const ExifIdentity* identity;
        std::size_t makeCount, softwareCount;
    };
    const Case cases[] = {
        {"MacMorvel", &kMacMorvelExif, 15, 17},
        {"winkestrix", &kWinkestrixExif, 15, 17},
        {"Panorell", &kPanorellExif, 25, 20},
    };
    const ExifIdentity built = GetExifIdentity();
    // Only the case for the program this build names is compared with the built-in identity, which
    // keeps the table in step with the build.
    for (const Case& c : cases) {
        if (std::string(c.program) == MORVEL_EXIF_PROGRAM_NAME) {
            EXPECT_STREQ(built.strMake, c.identity->strMake);
            EXPECT_STREQ(built.strSoftwareName, c.identity->strSoftwareName);
        }
    }
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity->strSoftwareName);
        // SetExifIdentity changes process-wide state; built is restored after the loop.
        SetExifIdentity(*c.identity);
        const Written written = WriteStitched(folder, Fixture(), jpegtest::Gradient(8, 8), 1.0f);
        ASSERT_TRUE(written.ok);
        const ExifBlock exif(written.bytes);
        EXPECT_EQ(exif.Text(EXIF_TAG_MAKE), std::string(c.identity->strMake, c.makeCount));
        EXPECT_EQ(exif.Text(EXIF_TAG_SOFTWARE), std::string(c.identity->strSoftwareName, c.softwareCount));
        // Make is stored in the EXIF directory with exactly makeCount components, and is absent
        // from IFD0.
        EXPECT_EQ(exif.Entry(EXIF_IFD_EXIF, EXIF_TAG_MAKE)->components, c.makeCount);
        EXPECT_EQ(exif.Entry(EXIF_IFD_0, EXIF_TAG_MAKE), nullptr);
    }
    SetExifIdentity(built);
}

// The source only lends its density: the picture is RGB in and YCbCr out whatever it is.
TEST(JpegWithHeader, GreyAndCmykSourcesStillGiveAColourPicture)
{
    TempFolder folder;
    const ZMR::CImage<unsigned char> picture = jpegtest::Gradient(16, 16);
    for (J_COLOR_SPACE space : {JCS_GRAYSCALE, JCS_CMYK}) {
        SCOPED_TRACE(space);
        Fixture source;
        source.space = space;
        source.xDensity = source.yDensity = 200;
        const Written written = WriteStitched(folder, source, picture, 1.0f);
        ASSERT_TRUE(written.ok);
        // Bytes 14 and 15 are the X density: the source's 200 at scale 1.
        EXPECT_EQ(Word(written.bytes, 14), 200);
        ZMR::CImage<unsigned char> read;
        ReadJPEG(read, folder / "stitched.jpg");
        ASSERT_EQ(read.size().Dump(), picture.size().Dump());
        EXPECT_LE(jpegtest::LargestDifference(read, picture), 3);
        const ExifBlock exif(written.bytes);
        // The colour space tag stays 1 whatever the source's colour space.
        EXPECT_EQ(exif_get_short(exif.Entry(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE)->data, EXIF_BYTE_ORDER_INTEL), 1);
    }
}

TEST(JpegWithHeader, RefusesBeforeCreatingTheFile)
{
    TempFolder folder;
    jpegtest::WriteFixture(folder / "source.jpg", Fixture());
    const std::string out = folder / "stitched.jpg";
    unsigned char pixel[3] = {1, 2, 3};
    struct Case {
        const char* what;
        std::string source;
        unsigned char* rgb;
        int width, height;
        std::string message;
    };
    const std::string source = folder / "source.jpg";
    // Each refusal prints the missing path or the size in width x height order; a null pixel
    // pointer is reported with its 1 x 1 size. 65501 is refused on its own in either direction.
    const Case cases[] = {
        {"missing source", folder / "gone.jpg", pixel, 1, 1, "can't open " + (folder / "gone.jpg") + "\n"},
        {"no pixels", source, nullptr, 1, 1, "1 x 1"},
        {"no columns", source, pixel, 0, 5, "0 x 5"},
        {"no rows", source, pixel, 5, 0, "5 x 0"},
        {"too wide", source, pixel, 65501, 1, "65501 x 1"},
        {"too high", source, pixel, 1, 65501, "1 x 65501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(write_JPEG_file_wExifHeader(out.c_str(), c.source.c_str(), c.rgb, c.width, c.height, 98, 1.0f));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
        // No output file may exist after a refusal, because every check runs before the file is
        // created.
        EXPECT_FALSE(jpegtest::FileExists(out));
    }
}

TEST(JpegWithHeader, UnwritableOutputOrUnreadableSourceRaiseAnError)
{
    TempFolder folder;
    jpegtest::WriteFixture(folder / "source.jpg", Fixture());
    jpegtest::WriteBytes(folder / "notajpeg.jpg", {'P', '6', '\n'});
    const ZMR::CImage<unsigned char> picture = jpegtest::Gradient(64, 64);
    struct Case {
        const char* what;
        std::string out, source, expected;
    };
    const Case cases[] = {
        {"missing folder", "/nonexistent/folder/out.jpg", folder / "source.jpg", "can't open /nonexistent/folder/out.jpg"},
        {"a device", "/dev/full", folder / "source.jpg", "/dev/full is not a file"},
        {"source not a JPEG", folder / "out.jpg", folder / "notajpeg.jpg", folder / "notajpeg.jpg: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        try {
            WriteJPEGwHeader(picture, c.out.c_str(), c.source.c_str(), 98, 1.0f);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            // Each message must begin with the expected text; a source that is not a JPEG gives an
            // error starting with its own path.
            EXPECT_EQ(std::string(error.what()).find(c.expected), 0u) << error.what();
        }
        testing::internal::GetCapturedStderr();
    }
}

// A stream with room for `capacity` bytes fails at exactly one write of the header.
TEST(JfifExifHeader, StopsAtTheFirstFailedWriteAndSaysWhich)
{
    // Zero-initialised, with only size, colour space and density set; no libjpeg compressor is
    // created.
    jpeg_compress_struct cinfo{};
    cinfo.image_width = 40;
    cinfo.image_height = 24;
    cinfo.in_color_space = JCS_RGB;
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = 300;
    struct Case {
        std::size_t capacity;
        const char* message;
    };
    // The failure points trace the header's writes. With room for 10 bytes, SOI, the marker and
    // the two length bytes take 6, and the 5-byte descriptor would need 11, so its write fails. A
    // single byte is too little for the 2-byte SOI.
    const Case cases[] = {
        {0, "Error writing SOI marker\n"},
        {1, "Error writing SOI marker\n"},
        {3, "Error writing SOF0 marker\n"},
        {4, "Error writing JFIF block length MSB\n"},
        {5, "Error writing JFIF block length LSB\n"},
        {10, "Error writing JFIF descriptor\n"},
        {11, "Error writing JFIF version\n"},
        {13, "Error writing Density Units\n"},
        {14, "Error writing JFIF X_Density MSB\n"},
        {15, "Error writing JFIF X_Density LSB\n"},
        {16, "Error writing JFIF Y_Density MSB\n"},
        {17, "Error writing JFIF Y_Density LSB\n"},
        {18, "Error writing JFIF Thumbnail Width\n"},
        {19, "Error writing JFIF Thumbnail Length\n"},
        {21, "Error writing SOF1 marker\n"},
        {22, "Error writing Exif block length MSB\n"},
        {23, "Error writing Exif block length LSB\n"},
        {100, "Error writing Exif tag data\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<char> memory(c.capacity + 1);
        // A stream that refuses every byte comes from /dev/full rather than from a zero-length
        // memory buffer.
        FILE* file = c.capacity == 0 ? std::fopen("/dev/full", "wb") : fmemopen(memory.data(), c.capacity, "wb");
        ASSERT_NE(file, nullptr);
        // Unbuffered, so each write fails as soon as the room runs out instead of at a later
        // flush.
        std::setvbuf(file, nullptr, _IONBF, 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CreateJfifExifHeaderComplete(file, cinfo));
        // stderr must hold exactly one message, because writing stops at the first failure.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        std::fclose(file);
    }
    // With 1000 bytes the whole header fits and the call succeeds.
    std::vector<char> roomy(1000);
    FILE* file = fmemopen(roomy.data(), roomy.size(), "wb");
    EXPECT_TRUE(CreateJfifExifHeaderComplete(file, cinfo));
    std::fclose(file);
}

}  // namespace
