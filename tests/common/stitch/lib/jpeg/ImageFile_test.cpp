/*
 * Checks CImageFile, an entry for an image that comes either from a scan on disk or from pixels
 * handed over and written to a numbered temporary file. Create only records the source; Get reads
 * the full image and GetMinSize a halved level, setting m_image, Scale and OriginalSize, while
 * ReadMinSizeRows streams that level's rows to a callback and keeps them only when asked. The
 * cases cover coarser levels made from the level already held, reading again after the pixels were
 * dropped, and a scan whose bytes have since changed, which gives no pixels. Failures leave no
 * pixels and a scale of -1, and temporary files live exactly as long as the last copy of their
 * entry.
 */
#include "ImageFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EngineError.h"
#include "ImageFun.h"
#include "JpegFile.h"
#include "JpegTestSupport.h"
#include "PpmFile.h"

namespace {

using jpegtest::TempFolder;

std::string SizeText(const CZMRArray<int>& size)
{
    // An unset size prints "empty" rather than a dump, so it stays apart from the 0 0 0 that a
    // failed read leaves.
    return size.isEmpty() ? "empty" : size.Dump();
}

// Same size and the same bits in every element.
bool SameBits(const ZMR::CImage<float>& a, const ZMR::CImage<float>& b)
{
    // The sizes are compared first so that b surely holds a.m_nData floats; memcmp then compares
    // bits rather than float values.
    return SizeText(a.size()) == SizeText(b.size()) &&
           std::memcmp(a.m_pData, b.m_pData, sizeof(float) * static_cast<std::size_t>(a.m_nData)) == 0;
}

ZMR::CImage<float> FloatPicture(int rows, int cols)
{
    ZMR::CImage<float> image(rows, cols, 3);
    for (int i = 0; i < image.nData(); ++i)
        image[i] = static_cast<float>(i % 251) + 0.25f;
    return image;
}

TEST(ImageFile, ReadsTheScanOnlyWhenAskedAndKnowsItsSizeThen)
{
    TempFolder folder;
    const std::string scan = folder / "scan.jpg";
    WriteJPEG(jpegtest::Gradient(12, 20), scan);
    CImageFile<float> entry;
    entry.Create(scan);
    EXPECT_EQ(entry.OriginalFilename(), scan);
    // Before any read only the name is known: no size, no pixels, and scale -1.
    EXPECT_EQ(SizeText(entry.OriginalSize()), "empty");
    EXPECT_TRUE(entry.m_image.isEmpty());
    EXPECT_EQ(entry.Scale(), -1.0f);

    entry.Get();
    // The dump lists rows, columns and bands.
    EXPECT_EQ(SizeText(entry.OriginalSize()), "12 20 3 \n");
    EXPECT_EQ(entry.m_image.nRows(), 12);
    EXPECT_EQ(entry.Scale(), 1.0f);
}

// A 100 x 150 scan: each halving rounds up, and stops once the shorter side is
// below twice the size asked for.
TEST(ImageFile, GetMinSizeHalvesUntilTheShorterSideIsBelowTwiceTheMinimum)
{
    TempFolder folder;
    const std::string scan = folder / "scan.ppm";
    WritePPM(jpegtest::Gradient(100, 150), scan);
    WritePPM(jpegtest::Gradient(99, 40), folder / "odd.ppm");
    struct Case {
        std::string file;
        int minSize, rows, cols;
        float scale;
    };
    // For minSize 10 the scan halves 100 x 150 to 50 x 75, 25 x 38 and 13 x 19, since 13 < 20, and
    // the scale is 13 / 100; minSize 0 stops at the same 1 x 2 as minSize 1, once the rows reach
    // one; for odd.ppm the shorter side is the 40 columns, 40 ≥ 30 halves once to 50 x 20, and the
    // scale follows the rows, 50 / 99.
    const Case cases[] = {
        {scan, 60, 100, 150, 1.0f},
        {scan, 51, 100, 150, 1.0f},
        {scan, 50, 50, 75, 0.5f},
        {scan, 30, 50, 75, 0.5f},
        {scan, 10, 13, 19, 0.13f},
        {scan, 1, 1, 2, 0.01f},
        {scan, 0, 1, 2, 0.01f},
        {folder / "odd.ppm", 15, 50, 20, 50.0f / 99.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.minSize);
        CImageFile<float> entry;
        entry.Create(c.file);
        entry.GetMinSize(c.minSize);
        EXPECT_EQ(entry.m_image.nRows(), c.rows);
        EXPECT_EQ(entry.m_image.nCols(), c.cols);
        EXPECT_EQ(entry.m_image.nBands(), 3);
        EXPECT_FLOAT_EQ(entry.Scale(), c.scale);
        // OriginalSize stays the scan's size whatever level is held.
        EXPECT_EQ(entry.OriginalSize()[0], c.file == scan ? 100 : 99);
    }
}

TEST(ImageFile, AskingAgainGivesTheSameLevelFromTheSource)
{
    TempFolder folder;
    const std::string scan = folder / "scan.ppm";
    WritePPM(jpegtest::Gradient(100, 150), scan);
    CImageFile<float> entry;
    entry.Create(scan);
    entry.GetMinSize(30);
    const std::string first = entry.m_image.Dump();
    entry.GetMinSize(30);
    EXPECT_EQ(entry.m_image.Dump(), first);
    entry.Get();
    EXPECT_EQ(entry.m_image.nRows(), 100);
    // 100 rows is below twice 200, so no halving is asked and the full image stays.
    entry.GetMinSize(200);
    EXPECT_EQ(entry.m_image.nRows(), 100);
}

// A coarser level goes on from the level held instead of reading the scan again
// (the scan is gone by then: a second read would leave no pixels); the result is
// the level a fresh entry makes from the scan, to the bit.
TEST(ImageFile, CoarserLevelsGoOnFromTheLevelHeld)
{
    TempFolder folder;
    const std::string scan = folder / "scan.jpg";
    WriteJPEG(jpegtest::Gradient(203, 301), scan);
    // 203 rows halve to 102, 51, 26 and 13.
    const int levels[] = {100, 50, 25, 12};  // 1, 2, 3 and 4 halvings
    std::vector<ZMR::CImage<float>> fresh;
    for (int minSize : levels) {
        CImageFile<float> entry;
        entry.Create(scan);
        entry.GetMinSize(minSize);
        fresh.push_back(entry.m_image);
    }

    CImageFile<float> entry;
    entry.Create(scan);
    entry.GetMinSize(levels[0]);
    // From here any read of the scan fails, so matching bits show that each level was made from
    // the one held.
    std::remove(scan.c_str());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        ::testing::internal::CaptureStderr();
        entry.GetMinSize(levels[i]);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(SameBits(entry.m_image, fresh[i])) << levels[i];
    }
    // The scan's full size is still known after every step.
    EXPECT_EQ(SizeText(entry.OriginalSize()), SizeText(jpegtest::Gradient(203, 301).size()));

    // A finer level, or pixels changed in place, need the scan itself.
    const struct {
        const char* name;
        bool forget;
        int minSize;
    } rereads[] = {{"finer level", false, levels[0]}, {"pixels changed", true, levels[3]}};
    for (const auto& c : rereads) {
        CImageFile<float> held;
        WriteJPEG(jpegtest::Gradient(203, 301), scan);
        held.Create(scan);
        held.GetMinSize(levels[1]);
        std::remove(scan.c_str());
        // ForgetLevel stands for pixels changed in place: after it, even the coarser levels[3]
        // must come from the scan, which is gone.
        if (c.forget)
            held.ForgetLevel();
        ::testing::internal::CaptureStderr();
        held.GetMinSize(c.minSize);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(held.m_image.isEmpty()) << c.name;
    }
}

// A JPEG scan is halved while it decodes; the level must be the one smoothing and
// halving the decoded picture gives, and the scan's size known as after Get.
TEST(ImageFile, JpegLevelsEqualTheDecodedPictureSmoothedAndHalved)
{
    TempFolder folder;
    const std::string scan = folder / "scan.jpg";
    WriteJPEG(jpegtest::Gradient(203, 301), scan);
    ZMR::CImage<float> expected;
    ReadJPEG(expected, scan);
    const std::string fullSize = SizeText(expected.size());
    for (int halvings = 1; halvings <= 3; ++halvings) {
        // Each pass adds one smoothing and halving to the running picture, so pass k holds k
        // halvings.
        ConvolveGaussian(expected, 0.5f);
        DownSample2_3x3(expected);
        CImageFile<float> entry;
        entry.Create(scan);
        // Half the rows plus one makes the scan stop at exactly this level: after one halving, 102
        // rows, minSize 52 lets 203 ≥ 104 halve once, and 102 < 104 stops.
        entry.GetMinSize(expected.nRows() / 2 + 1);
        EXPECT_EQ(SizeText(entry.OriginalSize()), fullSize);
        EXPECT_TRUE(SameBits(entry.m_image, expected)) << halvings;
        // The scale is the level's rows over the scan's 203.
        EXPECT_FLOAT_EQ(entry.Scale(), expected.nRows() / 203.0f);
    }
}

// The rows given are the level GetMinSize holds, bit for bit, whether the level is a
// JPEG decoded a row at a time or made whole first; held when asked, else gone, and the
// same level read later.
TEST(ImageFile, RowsAtMinSizeAreTheLevelGetMinSizeHoldsAndAreHeldOnlyWhenAsked)
{
    TempFolder folder;
    WriteJPEG(jpegtest::Gradient(203, 301), folder / "scan.jpg");
    WritePPM(jpegtest::Gradient(99, 140), folder / "scan.ppm");
    struct Case {
        std::string file;
        int minSize;
    };
    const Case cases[] = {{folder / "scan.jpg", 150}, {folder / "scan.jpg", 40}, {folder / "scan.ppm", 60},
                          {folder / "scan.ppm", 20}};
    for (const Case& c : cases) {
        for (bool hold : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.file << " " << c.minSize << (hold ? " held" : " not held"));
            CImageFile<float> expected;
            expected.Create(c.file);
            expected.GetMinSize(c.minSize);
            CImageFile<float> entry;
            entry.Create(c.file);
            ZMR::CImage<float> rows;
            int next = 0;
            float scale = 0.0f;
            // The first callback receives the level's size and answers whether the entry should
            // hold the pixels; the second receives each row as columns times bands floats.
            const bool read = entry.ReadMinSizeRows(
                c.minSize,
                [&](int r, int cols, int bands) {
                    rows.Create(r, cols, bands);
                    // The scale for r rows is read before any row arrives.
                    scale = entry.Scale(r);
                    return hold;
                },
                [&](const float* row) {
                    const std::size_t values = static_cast<std::size_t>(rows.nCols()) * rows.nBands();
                    ASSERT_LT(next, rows.nRows());
                    std::memcpy(rows.m_pData + next++ * values, row, sizeof(float) * values);
                });
            ASSERT_TRUE(read);
            // Each row must arrive exactly once.
            EXPECT_EQ(next, rows.nRows());
            EXPECT_TRUE(SameBits(rows, expected.m_image));
            EXPECT_FLOAT_EQ(scale, expected.Scale());
            EXPECT_EQ(SizeText(entry.OriginalSize()), SizeText(expected.OriginalSize()));
            if (hold) {
                EXPECT_TRUE(SameBits(entry.m_image, expected.m_image));
            } else {
                EXPECT_TRUE(entry.m_image.isEmpty());
                // Pixels not held are read again later as the same level.
                entry.GetMinSize(c.minSize);
                EXPECT_TRUE(SameBits(entry.m_image, expected.m_image));
            }
        }
    }
}

TEST(ImageFile, RowsAtMinSizeOfAMissingOrDamagedScanGiveNoPixels)
{
    TempFolder folder;
    const std::string scan = folder / "scan.jpg";
    WriteJPEG(jpegtest::Gradient(203, 301), scan);
    std::vector<unsigned char> bytes = jpegtest::ReadBytes(scan);
    const auto ignore = [](const float*) {};
    const auto hold = [](int, int, int) { return true; };
    CImageFile<float> missing;
    missing.Create(folder / "missing.jpg");
    testing::internal::CaptureStderr();
    // A missing scan returns false rather than throwing.
    EXPECT_FALSE(missing.ReadMinSizeRows(150, hold, ignore));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(missing.m_image.isEmpty());

    // A JPEG cut to its first third throws CEngineError, and no pixels are held even though hold
    // asked for them.
    jpegtest::WriteBytes(scan, std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() / 3));
    CImageFile<float> damaged;
    damaged.Create(scan);
    testing::internal::CaptureStderr();
    EXPECT_THROW(damaged.ReadMinSizeRows(150, hold, ignore), CEngineError);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(damaged.m_image.isEmpty());
}

// Asked for a halved level, a damaged scan still raises the reader's error naming
// it and leaves no pixels.
TEST(ImageFile, DamagedJpegAskedForAHalvedLevelRaisesTheReadersError)
{
    TempFolder folder;
    const std::string scan = folder / "scan.jpg";
    WriteJPEG(jpegtest::Gradient(203, 301), scan);
    std::vector<unsigned char> bytes = jpegtest::ReadBytes(scan);
    // Bytes 20 to 199 are overwritten; the second case also keeps only the first 100 bytes.
    for (std::size_t i = 20; i < 200; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37);
    const std::vector<unsigned char> cases[] = {bytes, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 100)};
    for (const auto& damaged : cases) {
        jpegtest::WriteBytes(scan, damaged);
        CImageFile<float> entry;
        entry.Create(scan);
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(entry.GetMinSize(20), CEngineError);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(entry.m_image.isEmpty());
    }
}

TEST(ImageFile, UnreadableOrMissingFilesLeaveNoPixels)
{
    TempFolder folder;
    // A four-byte file under a .tif name, a format these reads do not take.
    jpegtest::WriteBytes(folder / "scan.tif", {'I', 'I', 42, 0});
    for (const std::string& name : {folder / "scan.tif", folder / "missing.ppm"}) {
        SCOPED_TRACE(name);
        CImageFile<float> entry;
        entry.Create(name);
        testing::internal::CaptureStderr();
        entry.GetMinSize(10);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(entry.m_image.isEmpty());
        // A failed read leaves a size of 0 0 0, while a never-created entry below has no size at
        // all.
        EXPECT_EQ(SizeText(entry.OriginalSize()), "0 0 0 \n");
        EXPECT_EQ(entry.Scale(), -1.0f);
    }

    CImageFile<float> nameless;
    testing::internal::CaptureStderr();
    nameless.Get();
    nameless.GetMinSize(10);
    // Both calls print the same Get message, one line each.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CImageFile::Get -- no image to get\nCImageFile::Get -- no image to get\n");
    EXPECT_EQ(nameless.OriginalFilename(), "");
    EXPECT_EQ(SizeText(nameless.OriginalSize()), "empty");
}

// In place: the file keeps its inode.
void WriteOver(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Truncating the existing file rewrites it in place rather than making a new one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scan whose pixels were dropped after the first read is read again later; by then
// it may be another file. Other bytes there, even of the same length, inode and
// modification time, give no pixels, as a scan that is gone does; the same bytes
// again, even in a new file, are the scan.
TEST(ImageFile, AScanChangedSinceItsFirstReadGivesNoPixelsAsOneGoneDoes)
{
    using Change = void (*)(const std::string& scan, const std::string& spare);
    struct Case {
        const char* what;
        const char* extension;
        Change change;
        bool readsAgain;
        bool keepsLengthInodeAndTime = false;
    };
    const Case cases[] = {
        {"a JPEG of another size written over it", ".jpg",
         [](const std::string& scan, const std::string& spare) {
             WriteJPEG(jpegtest::Gradient(90, 100), spare);
             // The JPEG is first written to spare and then copied over scan, so scan keeps its
             // inode.
             WriteOver(scan, jpegtest::ReadBytes(spare));
         },
         false},
        {"other pixels of its length, inode and modification time", ".ppm",
         [](const std::string& scan, const std::string& spare) {
             struct stat before {};
             ::stat(scan.c_str(), &before);
             ZMR::CImage<unsigned char> other = jpegtest::Gradient(120, 160);
             // One value changes in a picture of the same size, so the file length matches.
             other(60, 80, 1) = static_cast<unsigned char>(other(60, 80, 1) ^ 0x10);
             WritePPM(other, spare);
             WriteOver(scan, jpegtest::ReadBytes(spare));
             // The scan's old access and modification times are put back, so only the content
             // differs.
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, scan.c_str(), times, 0);
         },
         false, true},
        {"removed", ".jpg", [](const std::string& scan, const std::string&) { std::remove(scan.c_str()); }, false},
        {"the same bytes written over it", ".jpg",
         [](const std::string& scan, const std::string&) { WriteOver(scan, jpegtest::ReadBytes(scan)); }, true},
        {"a new file of the same bytes in its place", ".ppm",
         [](const std::string& scan, const std::string& spare) {
             // The old file moves to spare with its inode, and a new file with the same bytes
             // takes the scan's name.
             std::rename(scan.c_str(), spare.c_str());
             WriteOver(scan, jpegtest::ReadBytes(spare));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string scan = folder / (std::string("scan") + c.extension);
        const std::string spare = folder / (std::string("spare") + c.extension);
        const ZMR::CImage<unsigned char> picture = jpegtest::Gradient(120, 160);
        if (std::string(c.extension) == ".jpg")
            WriteJPEG(picture, scan);
        else
            WritePPM(picture, scan);
        struct stat original {};
        ::stat(scan.c_str(), &original);

        CImageFile<float> entry;
        entry.Create(scan);
        entry.GetMinSize(40);
        const std::string level = entry.m_image.Dump();
        // Clear drops the pixels but keeps the recorded source.
        entry.m_image.Clear();  // as the matcher does beyond maxMemory
        c.change(scan, spare);
        if (c.keepsLengthInodeAndTime) {
            struct stat after {};
            ASSERT_EQ(::stat(scan.c_str(), &after), 0);
            EXPECT_EQ(after.st_size, original.st_size);
            EXPECT_EQ(after.st_ino, original.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, original.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
        }
        // Both ways of reading again: the level the renderer asks for, and the full size.
        testing::internal::CaptureStderr();
        entry.GetMinSize(40);
        const std::string halved = entry.m_image.Dump();
        entry.Get();
        const float fullScale = entry.Scale();
        const std::string said = testing::internal::GetCapturedStderr();
        // The same bytes give the same level, a full-size scale of 1 and no message.
        if (c.readsAgain) {
            EXPECT_EQ(halved, level);
            EXPECT_EQ(fullScale, 1.0f);
            EXPECT_EQ(said, "");
        } else {
            // No pixels: the dump equals that of an empty image.
            EXPECT_EQ(halved, ZMR::CImage<float>().Dump());
            EXPECT_TRUE(entry.m_image.isEmpty());
            EXPECT_EQ(fullScale, -1.0f);
        }
        const bool changed = said.find(scan + ": changed since it was first read") != std::string::npos;
        // The change message comes only when the file is there with other bytes, not when it was
        // removed.
        EXPECT_EQ(changed, !c.readsAgain && std::string(c.what) != "removed") << said;
    }
}

TEST(ImageFile, PixelsGoToANumberedTemporaryFileThatCanBeReadBack)
{
    TempFolder folder;
    // Results folders may carry dots; the backslash joins as it does on every platform.
    mkdir((folder / "j.doe").c_str(), 0700);
    // Names are the prefix joined to "imfilen" and the counter.
    const std::string prefix = folder / "j.doe/results\\";
    // imfilen is a global counter; each Create from pixels takes the next number, so two Creates
    // leave it at 3.
    imfilen = 1;
    ZMR::CImage<float> pixels = FloatPicture(6, 4);
    const ZMR::CImage<float> original = pixels;
    CImageFile<float> first, second;
    first.Create(pixels, prefix);
    ZMR::CImage<float> more = FloatPicture(2, 2);
    second.Create(more, prefix);

    // Create takes the caller's pixels and leaves them empty.
    EXPECT_TRUE(pixels.isEmpty());
    EXPECT_EQ(first.OriginalFilename(), prefix + "imfilen1");
    EXPECT_EQ(second.OriginalFilename(), prefix + "imfilen2");
    EXPECT_EQ(imfilen, 3);
    EXPECT_TRUE(first.m_bTemporary);
    EXPECT_EQ(first.Scale(), 1.0f);
    EXPECT_EQ(SizeText(first.OriginalSize()), "6 4 3 \n");
    // 16 bytes ahead of 6 · 4 · 3 = 72 four-byte floats: 304 bytes.
    EXPECT_EQ(jpegtest::ReadBytes(first.OriginalFilename()).size(), 16u + 4u * 6 * 4 * 3);

    first.m_image.Clear();
    // With the pixels cleared, Get reads them back from the temporary file.
    first.Get();
    EXPECT_EQ(first.m_image.Dump(), original.Dump());
}

TEST(ImageFile, TemporaryFileGoesWithTheLastCopyAndScansAreNeverDeleted)
{
    TempFolder folder;
    const std::string scan = folder / "scan.ppm";
    WritePPM(jpegtest::Gradient(4, 4), scan);
    const std::string prefix = folder / "tmp";
    std::string temporary;
    {
        std::vector<CImageFile<float>> entries(1);
        ZMR::CImage<float> pixels = FloatPicture(3, 3);
        entries[0].Create(pixels, prefix);
        temporary = entries[0].OriginalFilename();
        {
            // The copy and the assigned entry are destroyed at the end of this block, while
            // entries[0] still holds the file.
            CImageFile<float> copy = entries[0];
            CImageFile<float> assigned;
            assigned = copy;
        }
        EXPECT_TRUE(jpegtest::FileExists(temporary)) << "a copy took the file with it";
        // Growing the vector moves the entries, and the file must outlive the moved-from ones.
        for (int i = 0; i < 20; ++i)
            entries.emplace_back();  // grows and moves the entries
        EXPECT_TRUE(jpegtest::FileExists(temporary));
        entries[0].m_image.Clear();
        entries[0].Get();
        EXPECT_EQ(entries[0].m_image.nRows(), 3);
    }
    // The last owner is gone, and so is its file.
    EXPECT_FALSE(jpegtest::FileExists(temporary));

    {
        CImageFile<float> entry;
        ZMR::CImage<float> pixels = FloatPicture(3, 3);
        entry.Create(pixels, prefix);
        temporary = entry.OriginalFilename();
        // A new Create from a scan deletes the old temporary file and clears m_bTemporary.
        entry.Create(scan);
        EXPECT_FALSE(entry.m_bTemporary);
        EXPECT_FALSE(jpegtest::FileExists(temporary));
        entry.Get();
    }
    // Destroying an entry made from a scan leaves the scan on disk.
    EXPECT_TRUE(jpegtest::FileExists(scan));
}

TEST(ImageFile, TemporaryFilesNeverTakeOverAFileThatIsThere)
{
    // A user's file, or another run's band in a shared results folder, by the name
    // the counter comes to.
    TempFolder folder;
    const std::string prefix = folder / "results\\";
    const std::vector<unsigned char> theirs = {'m', 'i', 'n', 'e'};
    // A foreign file already holds the name the counter would give first.
    jpegtest::WriteBytes(prefix + "imfilen1", theirs);
    imfilen = 1;
    {
        CImageFile<float> entry;
        ZMR::CImage<float> pixels = FloatPicture(3, 3);
        entry.Create(pixels, prefix);
        // The counter skips the taken name and goes on to 2.
        EXPECT_EQ(entry.OriginalFilename(), prefix + "imfilen2");
        entry.m_image.Clear();
        entry.Get();
        EXPECT_EQ(entry.m_image.nRows(), 3);
    }
    // The foreign file keeps its bytes, and the entry's own file went with the entry.
    EXPECT_EQ(jpegtest::ReadBytes(prefix + "imfilen1"), theirs);
    EXPECT_FALSE(jpegtest::FileExists(prefix + "imfilen2"));
}

}  // namespace
