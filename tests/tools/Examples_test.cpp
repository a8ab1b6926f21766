/*
 * Checks that the sample scans in examples/ agree with their placement file. It reads the set,
 * loads the source JPEG and checks its size against the file, then checks each piece in turn. A
 * piece must be 1 to 2 megapixels (1200 by 1000 is 1.2). Its mismatch with the source where placed
 * must be under 6.
 */
#include <gtest/gtest.h>

#include <string>

#include "JpegFile.h"
#include "PlacementFile.h"
#include "ScanCheck.h"

// The sample scans shipped in examples/ must be what their placement file says.
TEST(ShippedExamples, PiecesLieOnTheSourceWhereThePlacementFileSays)
{
    const std::string folder = std::string(MORVEL_TEST_DATA_DIR) + "/../../examples";
    const scangen::ScanSet set = scangen::ReadPlacementFile(folder + "/placements.txt");
    ASSERT_GE(set.pieces.size(), 3u);
    ASSERT_LE(set.pieces.size(), 4u);
    ZMR::CImage<float> source;
    ReadJPEG(source, set.PathOf(set.sourceFile));
    ASSERT_EQ(source.nRows(), set.sourceRows);
    ASSERT_EQ(source.nCols(), set.sourceCols);
    for (const scangen::PiecePlacement& p : set.pieces) {
        const double megapixels = p.rows * static_cast<double>(p.cols) / 1e6;
        EXPECT_GE(megapixels, 1.0) << p.file;
        EXPECT_LE(megapixels, 2.0) << p.file;
        const double placed = scancheck::MismatchWithSource(source, set.PathOf(p.file), p, 0.0);
        EXPECT_LT(placed, 6.0) << p.file;
        // The same measure with a last argument of 1.0 instead of 0.0 must come out more than
        // twice the placed one.
        EXPECT_GT(scancheck::MismatchWithSource(source, set.PathOf(p.file), p, 1.0), 2.0 * placed) << p.file;
    }
}
