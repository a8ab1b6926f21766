#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineError.h"
#include "JpegFile.h"
#include "PlacementFile.h"
#include "PpmFile.h"
#include "ScanSet.h"

namespace fs = std::filesystem;
using scangen::ScanSet;
using scangen::ScanSetOptions;

namespace {

class ScanSetTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() /
                 ("scanset_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string Folder(const char* name) const { return (m_root / name).string(); }

    fs::path m_root;
};

ScanSetOptions SmallSet(int pieces)
{
    ScanSetOptions o;
    o.pieces = pieces;
    o.pieceRows = 150;
    o.pieceCols = 200;
    o.seed = 4;
    return o;
}

// Bilinear sample of band b; independent of the cutter's filter on purpose.
double Bilinear(const ZMR::CImage<float>& im, double r, double c, int b)
{
    const int r0 = static_cast<int>(std::floor(r)), c0 = static_cast<int>(std::floor(c));
    const double fr = r - r0, fc = c - c0;
    auto at = [&](int rr, int cc) { return static_cast<double>(im(rr, cc, b)); };
    return (1 - fr) * ((1 - fc) * at(r0, c0) + fc * at(r0, c0 + 1)) +
           fr * ((1 - fc) * at(r0 + 1, c0) + fc * at(r0 + 1, c0 + 1));
}

// Mean absolute difference between a scan read from its file and the source seen
// through its placement (with the placement moved by `shift` source pixels),
// undoing the recorded gain and offset.
double MismatchWithSource(const ScanSet& set, const scangen::PiecePlacement& p, double shift)
{
    ZMR::CImage<unsigned char> scan;
    ReadJPEG(scan, set.PathOf(p.file));
    EXPECT_EQ(scan.nRows(), p.rows);
    EXPECT_EQ(scan.nCols(), p.cols);
    double sum = 0.0;
    int count = 0;
    for (int r = 2; r < p.rows - 2; r += 2)
        for (int c = 2; c < p.cols - 2; c += 2) {
            double sr = 0, sc = 0;
            p.transform.Map(r, c, sr, sc);
            for (int b = 0; b < 3; ++b) {
                const double expected = p.gain * Bilinear(set.source, sr + shift, sc + shift, b) + p.offset;
                sum += std::fabs(scan(r, c, b) - std::fmin(255.0, std::fmax(0.0, expected)));
                ++count;
            }
        }
    return sum / count;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ScanSetTest, PiecesAreTheSourceWhereThePlacementFileSays)
{
    struct Case {
        scangen::Layout layout;
        int pieces;
        bool plain;
    };
    const Case cases[] = {{scangen::Layout::Row, 3, true}, {scangen::Layout::Grid, 4, false}};
    for (const Case& c : cases) {
        ScanSetOptions o = SmallSet(c.pieces);
        o.layout = c.layout;
        if (c.plain)
            o.MakePlain();
        const std::string folder = Folder(scangen::LayoutName(c.layout));
        const ScanSet set = scangen::MakeScanSet(folder, o);
        ASSERT_EQ(set.pieces.size(), static_cast<std::size_t>(c.pieces));
        ASSERT_EQ(set.source.nRows(), set.sourceRows);
        ASSERT_EQ(set.source.nCols(), set.sourceCols);

        const ScanSet onDisk = scangen::ReadPlacementFile(set.PathOf(scangen::kPlacementFileName));
        ASSERT_EQ(onDisk.pieces.size(), set.pieces.size());
        EXPECT_EQ(onDisk.sourceRows, set.sourceRows);
        for (std::size_t k = 0; k < set.pieces.size(); ++k) {
            const scangen::PiecePlacement& p = onDisk.pieces[k];
            EXPECT_EQ(p.file, set.pieces[k].file);
            // JPEG at quality 90 and the noise leave a few levels; a placement one
            // pixel off leaves many more.
            const double placed = MismatchWithSource(set, p, 0.0);
            const double offByOne = MismatchWithSource(set, p, 1.0);
            EXPECT_LT(placed, c.plain ? 4.0 : 5.0) << p.file;
            EXPECT_GT(offByOne, 1.8 * placed) << p.file;
        }
        ZMR::CImage<unsigned char> source;
        ReadJPEG(source, set.PathOf(set.sourceFile));
        EXPECT_EQ(source.nRows(), set.sourceRows);
        EXPECT_EQ(source.nCols(), set.sourceCols);
    }
}

TEST_F(ScanSetTest, SameSeedWritesTheSameFilesAnotherSeedOthers)
{
    ScanSetOptions o = SmallSet(2);
    o.unrelated = 1;
    const ScanSet a = scangen::MakeScanSet(Folder("a"), o);
    const ScanSet b = scangen::MakeScanSet(Folder("b"), o);
    o.seed = 5;
    const ScanSet c = scangen::MakeScanSet(Folder("c"), o);
    for (const std::string name : {"scan_01.jpg", "scan_02.jpg", "unrelated_01.jpg", "source.jpg", "placements.txt"}) {
        EXPECT_EQ(Contents(a.PathOf(name)), Contents(b.PathOf(name))) << name;
        EXPECT_NE(Contents(a.PathOf(name)), Contents(c.PathOf(name))) << name;
    }
}

TEST_F(ScanSetTest, UnrelatedPiecesAndLosslessSource)
{
    ScanSetOptions o = SmallSet(2);
    o.unrelated = 2;
    o.prefix = "part";
    o.sourceFormat = scangen::SourceFormat::Ppm;
    const ScanSet set = scangen::MakeScanSet(Folder("set"), o);
    EXPECT_EQ(set.PiecePaths()[0], Folder("set") + "/part01.jpg");
    ASSERT_EQ(set.UnrelatedPaths().size(), 2u);
    for (const std::string& path : set.UnrelatedPaths()) {
        ZMR::CImage<unsigned char> scan;
        ReadJPEG(scan, path);
        EXPECT_EQ(scan.nRows(), o.pieceRows);
        EXPECT_EQ(scan.nCols(), o.pieceCols);
    }
    EXPECT_EQ(scangen::ReadPlacementFile(set.PathOf(scangen::kPlacementFileName)).unrelated, set.unrelated);

    ZMR::CImage<unsigned char> source;
    ReadPPM(source, set.PathOf("source.ppm"));
    ASSERT_EQ(source.nData(), set.source.nData());
    for (int i = 0; i < source.nData(); ++i)
        ASSERT_EQ(source[i], static_cast<int>(std::lround(set.source[i])));
}

TEST_F(ScanSetTest, RefusesBadOptionsAndUnwritableFolders)
{
    ScanSetOptions bad = SmallSet(0);
    EXPECT_THROW(scangen::MakeScanSet(Folder("bad"), bad), CEngineError);
    EXPECT_FALSE(fs::exists(Folder("bad")));

    fs::create_directories(m_root);
    std::ofstream(Folder("plainfile")) << "not a folder";
    EXPECT_THROW(scangen::MakeScanSet(Folder("plainfile"), SmallSet(2)), CEngineError);
}
