// panorell end to end: scans in, a picture (or a clear refusal) out.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DisplayStrings.h"
#include "ExifIdentity.h"
#include "JpegFile.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchCheck.h"
#include "StitchedFiles.h"
#include "StitchedPictureHeader.h"
#include "TempFolder.h"
#include "WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// Path of the built program, fixed at build time by the PANORELL_PROGRAM macro; the strings file
// and the guide are looked for beside it.
const std::string kProgram = PANORELL_PROGRAM;

// Builds the argv for one run: the program, then the options, then the scans.
std::vector<std::string> Command(std::vector<std::string> options, const std::vector<std::string>& scans)
{
    options.insert(options.begin(), kProgram);
    options.insert(options.end(), scans.begin(), scans.end());
    return options;
}

// Reads the display strings shipped beside the program, so expectations follow the shipped
// wording. A failed load is recorded as a test failure, but Text is still returned.
std::string DisplayText(const std::string& key)
{
    CDisplayStrings display;
    std::string error;
    EXPECT_TRUE(display.Load(fs::path(kProgram).parent_path().string() + "/Display.strings.json", error)) << error;
    return display.Text(key);
}

// The seed defaults to 21 unless a test passes another.
scangen::ScanSet Scans(const CTempFolder& folder, int pieces, int unrelated, unsigned seed = 21)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.unrelated = unrelated;
    options.seed = seed;
    return scangen::MakeScanSet(folder.path().string(), options);
}

// Decodes a JPEG into float samples so pictures can be compared exactly.
ZMR::CImage<float> Pixels(const std::string& path)
{
    ZMR::CImage<float> image;
    ReadJPEG(image, path);
    return image;
}

TEST(PanorellProgram, StitchesTheSampleScansInAnyOrderAsMorvstitchDoes)
{
    // The three sample scans are copied into two folders, so each program writes its picture
    // beside its own copies and neither run sees the other's output.
    const std::string examples = std::string(MORVEL_TEST_DATA_DIR) + "/../../examples/";
    CTempFolder mine, theirs;
    for (const char* name : {"scan_01.jpg", "scan_02.jpg", "scan_03.jpg"}) {
        fs::copy_file(examples + name, mine.Path(name));
        fs::copy_file(examples + name, theirs.Path(name));
    }
    // The scans are given in the order 3, 1, 2. The name still comes from the sorted ends, scan_01
    // and scan_03, and stdout carries the picture path.
    const ProgramRun run =
        RunProgram(Command({}, {mine.Path("scan_03.jpg"), mine.Path("scan_01.jpg"), mine.Path("scan_02.jpg")}),
                   mine.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Trimmed(run.out), mine.Path("Stitchscan_01-scan_03.jpg"));
    // MORVSTITCH_PROGRAM gets the scans in yet another order, 2, 1, 3, so equal pixels also show
    // that the order makes no difference.
    const ProgramRun morvstitch = RunProgram(
        {MORVSTITCH_PROGRAM, theirs.Path("scan_02.jpg"), theirs.Path("scan_01.jpg"), theirs.Path("scan_03.jpg")},
        theirs.path().string());
    ASSERT_EQ(morvstitch.exitCode, 0) << morvstitch.err;

    const ZMR::CImage<float> picture = Pixels(Trimmed(run.out));
    const ZMR::CImage<float> reference = Pixels(Trimmed(morvstitch.out));
    ASSERT_EQ(picture.nRows(), reference.nRows());
    ASSERT_EQ(picture.nCols(), reference.nCols());
    ASSERT_GT(picture.nRows(), 0);
    // Stops at the first differing sample; every sample must match exactly, with no tolerance.
    bool same = true;
    for (int i = 0; i < picture.m_nData && same; ++i)
        same = picture[i] == reference[i];
    EXPECT_TRUE(same) << "the pixels differ from morvstitch's";

    const StitchedPictureHeader header = ReadStitchedPictureHeader(Trimmed(run.out));
    EXPECT_EQ(header.make, "Brenholt Trading Company");
    EXPECT_EQ(header.software, "Morvel(TM) Panorell");
    // The reference picture carries the identity from GetExifIdentity, while this program writes
    // its own make and software.
    const StitchedPictureHeader theirHeader = ReadStitchedPictureHeader(Trimmed(morvstitch.out));
    EXPECT_EQ(theirHeader.make, GetExifIdentity().strMake);
    EXPECT_EQ(theirHeader.software, GetExifIdentity().strSoftwareName);
}

TEST(PanorellProgram, ScansThatDoNotOverlapAreAnErrorAlert)
{
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 1, 1);
    // One piece and one unrelated scan give exit code 2, the error line on stderr, nothing on
    // stdout and no stitched file.
    const ProgramRun run = RunProgram(Command({}, set.AllPaths()), folder.path().string());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("Error: " + DisplayText("NoOverlapping") + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
}

TEST(PanorellProgram, PartialOverlapStitchesTheGroupOnlyWhenAnsweredYes)
{
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 3, 1);
    // The question is printed on stderr, followed by the answer used.
    const std::string question = "Question: " + DisplayText("UnsufficientOverlap") + " [Yes/No] ";
    // With --no, and also with no answer option, the question is answered No, giving exit code 4
    // and no file.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--no"}, std::vector<std::string>{}}) {
        const ProgramRun run = RunProgram(Command(options, set.AllPaths()), folder.path().string());
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_NE(run.err.find(question + "No\n"), std::string::npos) << run.err;
        EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
    }

    const ProgramRun run = RunProgram(Command({"--yes"}, set.AllPaths()), folder.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(question + "Yes\n"), std::string::npos) << run.err;
    const std::string picture = Trimmed(run.out);
    // The unrelated scan sorts last, so it still names the picture even though only the
    // overlapping pieces are stitched.
    EXPECT_EQ(picture, folder.Path("Stitchscan_01-unrelated_01.jpg"));
    // The picture is matched against the scan set's source file. It needs at least 50 inlier
    // matches overall, at least 20 per piece, and seams whose root-mean-square error stays under
    // 1.0.
    const stitchcheck::Alignment alignment =
        stitchcheck::Align(stitchcheck::MatchToSource(picture, set.PathOf(set.sourceFile)));
    ASSERT_GE(alignment.inliers.size(), 50u);
    const std::vector<stitchcheck::Alignment> pieces = stitchcheck::PieceFits(alignment, set);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        EXPECT_GE(pieces[i].inliers.size(), 20u) << "piece " << i;
    EXPECT_LT(stitchcheck::MeasureSeams(pieces, set).rms, 1.0);
}

TEST(PanorellProgram, AnExistingPictureIsReplacedOnlyWhenAskedAndSurvivesACancel)
{
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 2, 0);
    const std::string earlier = folder.Path("Stitchscan_01-scan_02.jpg");
    std::ofstream(earlier) << "earlier picture";

    // Without --overwrite, the File Exists question is answered No: exit code 4, and the earlier
    // file is untouched.
    const ProgramRun kept = RunProgram(Command({}, set.PiecePaths()), folder.path().string());
    EXPECT_EQ(kept.exitCode, 4) << kept.err;
    EXPECT_NE(kept.err.find("File Exists: Output file already exists. Would you like to overwrite it? [Yes/No] No\n"),
              std::string::npos)
        << kept.err;
    EXPECT_EQ(ReadWhole(earlier), "earlier picture");

    // SIGINT is sent when the cue text "Loading image" is seen. The run ends with exit code 3 and
    // the Canceling text, and the earlier file is still the only stitched file in the folder.
    const ProgramRun canceled =
        RunProgramAndSignalOnCue(Command({"--overwrite"}, set.PiecePaths()), "Loading image", SIGINT);
    EXPECT_EQ(canceled.exitCode, 3) << canceled.err;
    EXPECT_NE(canceled.err.find(DisplayText("Canceling")), std::string::npos) << canceled.err;
    EXPECT_EQ(ReadWhole(earlier), "earlier picture");
    EXPECT_EQ(StitchedFiles(folder.path().string()), std::vector<std::string>{"Stitchscan_01-scan_02.jpg"});

    // With --overwrite and no cancel, the file at the same path is replaced by a well-formed
    // stitched picture.
    const ProgramRun replaced = RunProgram(Command({"--overwrite"}, set.PiecePaths()), folder.path().string());
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(Trimmed(replaced.out), earlier);
    EXPECT_TRUE(ReadStitchedPictureHeader(earlier).wellFormed);
}

TEST(PanorellProgram, RefusesAPictureThatWouldReplaceOneOfItsScans)
{
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 2, 0);
    // The pieces become A.jpg and Z.jpg. With StitchA-Z.jpg also given as a scan, the sorted names
    // are A.jpg, StitchA-Z.jpg and Z.jpg, so the computed name StitchA-Z.jpg is one of the scans.
    fs::rename(set.PiecePaths()[0], folder.Path("A.jpg"));
    fs::rename(set.PiecePaths()[1], folder.Path("Z.jpg"));
    fs::copy_file(folder.Path("Z.jpg"), folder.Path("StitchA-Z.jpg"));
    const std::string before = ReadWhole(folder.Path("StitchA-Z.jpg"));
    const ProgramRun run = RunProgram(
        Command({"--overwrite", "--yes"}, {folder.Path("Z.jpg"), folder.Path("StitchA-Z.jpg"), folder.Path("A.jpg")}),
        folder.path().string());
    // Refused with exit code 1 even with --overwrite and --yes, and that scan keeps its bytes.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("panorell: the stitched picture " + folder.Path("StitchA-Z.jpg") + " would replace the scan"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWhole(folder.Path("StitchA-Z.jpg")), before);
}

TEST(PanorellProgram, ACorruptScanIsNamedInTheError)
{
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 2, 0);
    const std::string broken = set.PiecePaths()[1];
    // The second piece is overwritten with text. The run exits 1, names the piece after "panorell:
    // ", writes nothing to stdout and leaves no stitched file.
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "this was never a picture";
    const ProgramRun run = RunProgram(Command({}, set.PiecePaths()), folder.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("panorell: " + broken), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
}

// An xdg-open first on PATH that notes what it was asked to open.
class CRecordingOpener {
public:
    // Writes a shell script named xdg-open that appends each argument as a line to opened.txt,
    // makes it executable by its owner, and puts its folder first on PATH. The destructor restores
    // the saved PATH.
    CRecordingOpener()
    {
        const std::string script = m_folder.Path("xdg-open");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_folder.Path("opened.txt") << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        if (const char* path = std::getenv("PATH"))
            m_oldPath = path;
        setenv("PATH", (m_folder.path().string() + ":" + m_oldPath).c_str(), 1);
    }
    ~CRecordingOpener() { setenv("PATH", m_oldPath.c_str(), 1); }

    std::string Opened() const { return ReadWhole(m_folder.Path("opened.txt")); }

private:
    CTempFolder m_folder;
    std::string m_oldPath;
};

TEST(PanorellProgram, OpensThePictureOnceWhenWrittenAndAskedTo)
{
    const CRecordingOpener opener;
    CTempFolder folder;
    const scangen::ScanSet set = Scans(folder, 1, 1);
    // Neither earlier run may open anything: not the failed stitch with --open, nor the written
    // one without it. The later check wants exactly one line.
    const ProgramRun failed = RunProgram(Command({"--open"}, set.AllPaths()), folder.path().string());
    EXPECT_EQ(failed.exitCode, 2) << failed.err;
    CTempFolder good;
    const scangen::ScanSet pair = Scans(good, 2, 0);
    const ProgramRun unasked = RunProgram(Command({}, pair.PiecePaths()), good.path().string());
    EXPECT_EQ(unasked.exitCode, 0) << unasked.err;

    // --overwrite is needed because the unasked run already wrote the same picture; without it,
    // the question would be answered No.
    const ProgramRun run = RunProgram(Command({"--open", "--overwrite"}, pair.PiecePaths()), good.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected = Trimmed(run.out) + "\n";
    // WaitUntil polls opened.txt until it holds the expected text, rather than reading it once.
    EXPECT_TRUE(WaitUntil([&] { return opener.Opened() == expected; })) << opener.Opened();

    // --guide opens the guide PDF beside the program, which must appear as the second line.
    const ProgramRun guide = RunProgram({kProgram, "--guide"}, good.path().string());
    EXPECT_EQ(guide.exitCode, 0) << guide.err;
    const std::string guideFile = fs::path(kProgram).parent_path().string() + "/HowToScanAndStitchLargeOriginals.pdf";
    EXPECT_TRUE(fs::is_regular_file(guideFile));
    EXPECT_TRUE(WaitUntil([&] { return opener.Opened() == expected + guideFile + "\n"; })) << opener.Opened();
}

TEST(PanorellProgram, BadUsageIsRefusedWithStatus64AndNamesTheCardsScanFolder)
{
    CTempFolder folder;
    const std::string scan = folder.Path("a.jpg");
    std::ofstream(scan) << "x";
    std::ofstream(folder.Path("b.png")) << "x";
    // The mount table lists the root, a STICK mount whose DCIM has no 100_SCAN, and the CARD mount
    // with DCIM/100_SCAN; only the card's folder should be named.
    const std::string card = folder.Path("media/ann/CARD");
    fs::create_directories(folder.Path("media/ann/STICK/DCIM"));
    fs::create_directories(card + "/DCIM/100_SCAN");
    const std::string table = folder.Path("mountinfo");
    std::ofstream(table) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         << "2 1 8:2 / " << folder.Path("media/ann/STICK") << " rw - vfat /dev/sdb1 rw\n"
                         << "3 1 8:3 / " << card << " rw - vfat /dev/sdc1 rw\n";
    // These options come before each case's arguments, so every run reads this mount table and
    // media root.
    const std::vector<std::string> media = {"--set", "mountTable=" + table, "--set", "mediaRoot=" + folder.path().string()};
    // Each case must exit 64. Setting names match by exact case, so "Opener" is refused, and the
    // message lists the known names.
    const struct {
        std::vector<std::string> args;
        std::string cause;
    } cases[] = {
        {{}, "give at least two scans"},
        {{scan}, "give at least two scans"},
        {{scan, folder.Path("missing.jpg")}, folder.Path("missing.jpg") + ": no such file"},
        {{scan, folder.Path("b.png")}, folder.Path("b.png") + ": not a .jpg or .JPG scan"},
        {{"--yes", "--no", scan, scan}, "--yes and --no contradict each other"},
        {{"--bogus", scan, scan}, "unknown option --bogus"},
        {{"--set", "Opener=/bin/true", scan, scan},
         "unknown setting \"Opener\" (known: mediaRoot, mountTable, opener)"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram(Command(media, c.args), folder.path().string());
        EXPECT_EQ(run.exitCode, 64) << run.err;
        // stderr must begin with the cause line, followed directly by the usage.
        EXPECT_EQ(run.err.rfind("panorell: " + c.cause + "\nUsage: panorell", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("The scanner card's scans are in " + card + "/DCIM/100_SCAN\n"), std::string::npos)
            << run.err;
    }
    std::ofstream(folder.Path("empty")) << "";
    // With an empty mount table, the one-scan run still fails but names no card folder.
    const ProgramRun noCard = RunProgram(Command({"--set", "mountTable=" + folder.Path("empty")}, {scan}),
                                         folder.path().string());
    EXPECT_EQ(noCard.err.find("scanner card"), std::string::npos) << noCard.err;
    // --help alone exits 0 and prints the usage on stdout.
    const ProgramRun help = RunProgram({kProgram, "--help"}, folder.path().string());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: panorell", 0), 0u);
}

}  // namespace
