/*
 * Tests the placement text file. WritePlacementFile followed by ReadPlacementFile must bring back
 * the source name and size, and each piece's file, size, transform, gain, offset and noise. The
 * unrelated file names must come back too, and the folder is taken from the file's location. A
 * second test feeds broken texts and expects a CEngineError whose message names the bad line or
 * the missing source. A missing file must throw the same error.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineError.h"
#include "PlacementFile.h"
#include "TempFolderTest.h"

namespace {

class PlacementFileTest : public TempFolderTest {
protected:
    // Each call overwrites the same placements.txt. The temporary ofstream closes at the end of
    // its statement, so the text is on disk before the path is returned.
    std::string Write(const std::string& text)
    {
        const std::string path = Path("placements.txt");
        std::ofstream(path) << text;
        return path;
    }
};

}  // namespace

TEST_F(PlacementFileTest, RoundTripKeepsEveryNumber)
{
    scangen::ScanSet set;
    set.sourceFile = "source.jpg";
    set.sourceRows = 411;
    set.sourceCols = 1203;
    scangen::PiecePlacement piece;
    piece.file = "scan_01.jpg";
    piece.rows = 300;
    piece.cols = 400;
    // Values with many digits check that the writer keeps enough precision for a round trip within
    // 1e-9.
    piece.transform = scangen::PieceTransform::Place(-2.345678901, 1.0234567, 150.123456789, 207.987654321, 300, 400);
    piece.gain = 1.0456789;
    piece.offset = -7.123456;
    piece.noise = 2.5;
    set.pieces.push_back(piece);
    piece.file = "scan_02.jpg";
    // Shifting the copy gives the second piece the same turn and scale but a different
    // translation.
    piece.transform.Shift(3.0, 260.25);
    set.pieces.push_back(piece);
    set.unrelated.push_back("unrelated_01.jpg");
    const std::string path = Path("placements.txt");
    scangen::WritePlacementFile(path, set);

    const scangen::ScanSet back = scangen::ReadPlacementFile(path);
    // folder comes from the directory of the file read, which is the fixture's m_folder.
    EXPECT_EQ(back.folder, m_folder.string());
    EXPECT_EQ(back.sourceFile, "source.jpg");
    EXPECT_EQ(back.sourceRows, 411);
    EXPECT_EQ(back.sourceCols, 1203);
    ASSERT_EQ(back.pieces.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(back.pieces[k].file, set.pieces[k].file);
        EXPECT_EQ(back.pieces[k].rows, 300);
        EXPECT_EQ(back.pieces[k].cols, 400);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(back.pieces[k].transform.m[i][j], set.pieces[k].transform.m[i][j], 1e-9);
        EXPECT_NEAR(back.pieces[k].gain, piece.gain, 1e-10);
        EXPECT_NEAR(back.pieces[k].offset, piece.offset, 1e-10);
        EXPECT_EQ(back.pieces[k].noise, 2.5);
    }
    ASSERT_EQ(back.unrelated.size(), 1u);
    EXPECT_EQ(back.unrelated[0], "unrelated_01.jpg");
    EXPECT_EQ(back.PiecePaths()[1], Path("scan_02.jpg"));
}

TEST_F(PlacementFileTest, RefusesBrokenFilesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The cases are a piece line short of numbers, a piece line with one number too many, and a
    // non-numeric size after a comment line. Then come an unknown keyword after a blank line, and
    // a piece with no source line. Comment and blank lines still count toward the line number.
    const Case cases[] = {
        {"source s.jpg 10 20\npiece a.jpg 3 4 1 0 0 0 1\n", "line 2"},
        {"source s.jpg 10 20\npiece a.jpg 3 4 1 0 0 0 1 0 1 0 0 7\n", "line 2"},
        {"# only a comment\nsource s.jpg ten 20\n", "line 2"},
        {"source s.jpg 10 20\n\nshape a.jpg\n", "line 3"},
        {"piece a.jpg 3 4 1 0 0 0 1 0 1 0 0\n", "names no source"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.text);
        try {
            scangen::ReadPlacementFile(path);
            // ADD_FAILURE records the failure but lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const CEngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(scangen::ReadPlacementFile(Path("missing.txt")), CEngineError);
}
