/*
 * Tests MakeScanSet end to end. It writes a folder of scans, a source picture and a placement
 * file. The test reads the placement file back and compares each written scan with the in-memory
 * source seen through its placement, using scancheck's bilinear sampling. Further tests check that
 * one seed writes byte-identical files and another seed different ones. They also cover same-kind
 * unrelated pieces, a file prefix and a PPM source. Zero pieces, or a folder path that is a plain
 * file, must throw CEngineError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "EngineError.h"
#include "JpegFile.h"
#include "PlacementFile.h"
#include "PpmFile.h"
#include "ScanCheck.h"
#include "ScanSet.h"
#include "TempFolderTest.h"

namespace fs = std::filesystem;
using scangen::ScanSet;
using scangen::ScanSetOptions;

namespace {

using ScanSetTest = TempFolderTest;

// Pieces of 150 x 200 and seed 4 keep the sets small and reproducible.
ScanSetOptions SmallSet(int pieces)
{
    ScanSetOptions o;
    o.pieces = pieces;
    o.pieceRows = 150;
    o.pieceCols = 200;
    o.seed = 4;
    return o;
}

// The whole file is read as bytes, so two files compare exactly.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ScanSetTest, PiecesAreTheSourceWhereThePlacementFileSays)
{
    struct Case {
        const char* name;
        scangen::Layout layout;
        int pieces;
        bool plain;
        std::vector<int> turns;
        int gridColumns;
        scangen::SceneKind scene;
    };
    // The cases mix layouts, plain and unplain options, scanner turns with asked grid columns, and
    // the two sparse scenes.
    const Case cases[] = {
        {"row", scangen::Layout::Row, 3, true, {}, 0, scangen::SceneKind::Landscape},
        {"grid", scangen::Layout::Grid, 4, false, {}, 0, scangen::SceneKind::Landscape},
        {"turned", scangen::Layout::Grid, 4, true, {0, 90, 180, 270}, 2, scangen::SceneKind::Landscape},
        {"snow", scangen::Layout::Row, 2, false, {180}, 0, scangen::SceneKind::Snowfield},
        {"stars", scangen::Layout::Column, 2, false, {}, 0, scangen::SceneKind::StarField},
    };
    for (const Case& c : cases) {
        ScanSetOptions o = SmallSet(c.pieces);
        o.layout = c.layout;
        o.pieceTurns = c.turns;
        o.gridColumns = c.gridColumns;
        o.scene = c.scene;
        // Every case drifts in scale, so the checks see pieces whose scale changes along the
        // sweep.
        o.scaleDrift = 0.03;
        if (c.plain)
            o.MakePlain();
        const std::string folder = Path(c.name);
        const ScanSet set = scangen::MakeScanSet(folder, o);
        ASSERT_EQ(set.pieces.size(), static_cast<std::size_t>(c.pieces));
        // MismatchWithSource samples the in-memory source at recorded placement coordinates, so
        // its size must match the recorded one.
        ASSERT_EQ(set.source.nRows(), set.sourceRows);
        ASSERT_EQ(set.source.nCols(), set.sourceCols);

        const ScanSet onDisk = scangen::ReadPlacementFile(set.PathOf(scangen::kPlacementFileName));
        ASSERT_EQ(onDisk.pieces.size(), set.pieces.size());
        EXPECT_EQ(onDisk.sourceRows, set.sourceRows);
        for (std::size_t k = 0; k < set.pieces.size(); ++k) {
            const scangen::PiecePlacement& p = onDisk.pieces[k];
            EXPECT_EQ(p.file, set.pieces[k].file);
            // JPEG at quality 90, the noise and the test's plainer interpolation leave
            // a few levels; a placement one pixel off leaves several times more.
            const double placed = scancheck::MismatchWithSource(set.source, set.PathOf(p.file), p, 0.0);
            // offByOne samples the source one pixel further along both axes, a placement that is
            // just wrong.
            const double offByOne = scancheck::MismatchWithSource(set.source, set.PathOf(p.file), p, 1.0);
            EXPECT_LT(placed, 6.0) << c.name << " " << p.file;
            // On snow or a night sky a shifted piece still lands mostly on flat ground.
            if (c.scene != scangen::SceneKind::Snowfield && c.scene != scangen::SceneKind::StarField) {
                EXPECT_GT(offByOne, 2.5 * placed) << c.name << " " << p.file;
            }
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
    const ScanSet a = scangen::MakeScanSet(Path("a"), o);
    const ScanSet b = scangen::MakeScanSet(Path("b"), o);
    o.seed = 5;
    const ScanSet c = scangen::MakeScanSet(Path("c"), o);
    // Each listed file must match byte for byte between the two sets of seed 4, and differ in the
    // set of seed 5.
    for (const std::string name : {"scan_01.jpg", "scan_02.jpg", "unrelated_01.jpg", "source.jpg", "placements.txt"}) {
        EXPECT_EQ(Contents(a.PathOf(name)), Contents(b.PathOf(name))) << name;
        EXPECT_NE(Contents(a.PathOf(name)), Contents(c.PathOf(name))) << name;
    }
}

// Pieces of another picture of the set's own kind: alike in texture, not in content.
TEST_F(ScanSetTest, UnrelatedPiecesCanBeOfTheSameKind)
{
    // Both sets hold one unrelated Page piece; only the second turns on unrelatedAlike.
    ScanSetOptions o = SmallSet(1);
    o.scene = scangen::SceneKind::Page;
    o.unrelated = 1;
    o.MakePlain();
    const ScanSet other = scangen::MakeScanSet(Path("other"), o);
    o.unrelatedAlike = true;
    const ScanSet alike = scangen::MakeScanSet(Path("alike"), o);
    // Paper is bright: a page piece is mostly light, a landscape piece is not.
    auto lightShare = [](const std::string& path) {
        ZMR::CImage<unsigned char> scan;
        ReadJPEG(scan, path);
        int light = 0;
        // The pixel data holds three bands per pixel, so i steps by 3. A pixel counts as light
        // when all three bands are light.
        for (int i = 0; i < scan.nData(); i += 3)
            light += scan[i] > 200 && scan[i + 1] > 200 && scan[i + 2] > 190;
        // nData counts bands, so multiplying by 3 gives a share of pixels. With 30000 pixels,
        // nData is 90000, and 20000 light pixels give about 0.67.
        return 3.0 * light / scan.nData();
    };
    EXPECT_GT(lightShare(alike.UnrelatedPaths()[0]), 0.5);
    EXPECT_LT(lightShare(other.UnrelatedPaths()[0]), 0.5);
    // The alike unrelated piece must not be a byte copy of a real piece.
    EXPECT_NE(Contents(alike.UnrelatedPaths()[0]), Contents(alike.PiecePaths()[0]));
}

TEST_F(ScanSetTest, UnrelatedPiecesAndLosslessSource)
{
    ScanSetOptions o = SmallSet(2);
    o.unrelated = 2;
    o.prefix = "part";
    o.sourceFormat = scangen::SourceFormat::Ppm;
    const ScanSet set = scangen::MakeScanSet(Path("set"), o);
    // The prefix replaces the default name, and the number is two digits: part01.jpg.
    EXPECT_EQ(set.PiecePaths()[0], Path("set") + "/part01.jpg");
    ASSERT_EQ(set.UnrelatedPaths().size(), 2u);
    for (const std::string& path : set.UnrelatedPaths()) {
        ZMR::CImage<unsigned char> scan;
        ReadJPEG(scan, path);
        EXPECT_EQ(scan.nRows(), o.pieceRows);
        EXPECT_EQ(scan.nCols(), o.pieceCols);
    }
    EXPECT_EQ(scangen::ReadPlacementFile(set.PathOf(scangen::kPlacementFileName)).unrelated, set.unrelated);

    ZMR::CImage<unsigned char> source;
    // PPM is lossless, so each byte must equal the float source rounded to the nearest integer.
    ReadPPM(source, set.PathOf("source.ppm"));
    ASSERT_EQ(source.nData(), set.source.nData());
    for (int i = 0; i < source.nData(); ++i)
        ASSERT_EQ(source[i], static_cast<int>(std::lround(set.source[i])));
}

TEST_F(ScanSetTest, RefusesBadOptionsAndUnwritableFolders)
{
    // A set of zero pieces is refused before any folder is created.
    ScanSetOptions bad = SmallSet(0);
    EXPECT_THROW(scangen::MakeScanSet(Path("bad"), bad), CEngineError);
    EXPECT_FALSE(fs::exists(Path("bad")));

    // The path already holds a plain file, so no folder can be made there.
    std::ofstream(Path("plainfile")) << "not a folder";
    EXPECT_THROW(scangen::MakeScanSet(Path("plainfile"), SmallSet(2)), CEngineError);
}
