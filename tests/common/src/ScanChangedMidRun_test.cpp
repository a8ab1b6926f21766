// A scan overwritten in place during a stitch, after the stitch has read it and before
// the render reads it again (a maxMemory of 1 byte drops each scan's pixels once its
// features are found): every program that stitches fails the run naming the scan,
// instead of writing a picture made of two different files, and the earlier picture
// of that name stays as it was.

#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Image.h"
#include "JpegFile.h"
#include "ScanSet.h"
#include "StitchedFiles.h"
#include "StitchingRun.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

enum class Overwrite { JpegOfAnotherSize, AnotherScansBytes };

const char* NameOf(Overwrite overwrite)
{
    return overwrite == Overwrite::JpegOfAnotherSize ? "a whole JPEG of another size" : "another scan's bytes";
}

// A whole JPEG of other pixels and another size than the scan's.
std::string JpegOfAnotherSize(const std::string& scan, const CTempFolder& spare)
{
    ZMR::CImage<unsigned char> pixels;
    ReadJPEG(pixels, scan);
    const int rows = pixels.nRows() * 3 / 4, cols = pixels.nCols() * 2 / 3;
    ZMR::CImage<unsigned char> other(rows, cols, 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int b = 0; b < 3; ++b)
                other(r, c, b) = pixels(pixels.nRows() - 1 - r, c, b);
    const std::string path = spare.Path("other.jpg");
    WriteJPEG(other, path, 90);
    return ReadWhole(path);
}

TEST(ScanChangedMidRun, FailsTheRunNamingTheScanInEveryProgram)
{
    for (const Program program : {Program::MorvStitch, Program::Panorell, Program::MacMorvel, Program::Winkestrix}) {
        for (const Overwrite overwrite : {Overwrite::JpegOfAnotherSize, Overwrite::AnotherScansBytes}) {
            SCOPED_TRACE(std::string(NameOf(program)) + ", overwritten by " + NameOf(overwrite));
            CTempFolder folder, spare;
            scangen::ScanSetOptions options;
            options.pieces = 4;  // the more to match, the longer the scan waits to be read again
            options.seed = 11;
            const std::vector<std::string> scans = scangen::MakeScanSet(folder.Path("scans"), options).PiecePaths();
            const std::string changed = scans[0];
            const std::string bytes = overwrite == Overwrite::JpegOfAnotherSize ? JpegOfAnotherSize(changed, spare)
                                                                                : ReadWhole(scans[2]);
            const std::string earlier = folder.Path("scans/Stitchscan_01-scan_04.jpg");
            std::ofstream(earlier) << "earlier picture";
            const std::string results = folder.Path("out");
            fs::create_directory(results);
            // Panorell's results tree is joined with "/", the others' with "\".
            const std::string logs[] = {results + "\\results\\log.txt", results + "/results/log.txt"};

            const auto log = [&] { return ReadWhole(logs[0]) + ReadWhole(logs[1]); };

            // Once the first scan's features are found its pixels are gone, and the
            // render must read the file again.
            bool renderBegun = false;
            SignalOnCue signal{[&] { return log().find("  Image 0\n") != std::string::npos; }};
            signal.whileStopped = [&] {
                renderBegun = log().find("[ Rendering result ]") != std::string::npos;
                std::ofstream(changed, std::ios::binary | std::ios::trunc) << bytes;
            };
            const StitchRun run =
                Stitch(program, scans, "maxMemory 1\nlogType 1\nresultsDir " + results + "\n", &signal);

            ASSERT_TRUE(signal.sent) << "the program ended, with " << run.exitCode << ", before it had read a scan: "
                                     << run.err;
            ASSERT_FALSE(renderBegun) << "the test came too late: the render had begun";
            EXPECT_TRUE(ReadWhole(changed) == bytes) << "overwritten";
            const std::string failure = changed + ": cannot be read any more";
            switch (program) {
            case Program::MorvStitch:
            case Program::Panorell:
                EXPECT_EQ(run.exitCode, 1) << run.err;
                EXPECT_NE(run.err.find(std::string(NameOf(program)) + ": " + failure), std::string::npos) << run.err;
                EXPECT_EQ(run.out, "");
                break;
            case Program::MacMorvel:
            case Program::Winkestrix:
                EXPECT_EQ(run.exitCode, 0) << run.err;
                ASSERT_EQ(run.answer.size(), 6u) << run.answer;
                EXPECT_EQ(run.answer[2].asString(), "") << "no picture";
                EXPECT_EQ(run.answer[4].asString(), "exception");
                if (program == Program::MacMorvel) {
                    EXPECT_NE(run.console.find("Exception in morvStitchThread: " + failure), std::string::npos)
                        << run.console;
                }
                break;
            }
            EXPECT_TRUE(ReadWhole(earlier) == "earlier picture") << "replaced";
            EXPECT_EQ(StitchedFiles(folder.Path("scans")), std::vector<std::string>{fs::path(earlier).filename()});
        }
    }
}

}  // namespace
