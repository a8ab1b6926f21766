/*
 * Tests the makescans argument parser through a helper that adds the program name. One test parses
 * every option at once and checks each parsed field. One covers --plain and --help. One runs a
 * table of bad command lines, each of which must fail with an error containing the given text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakeScansArguments.h"

namespace {
// args is taken by value, so inserting "makescans" as argv[0] leaves the caller's list untouched.
// The parser then gets argc and argv as main would pass them.
bool Parse(std::vector<const char*> args, scangen::MakeScansRequest& request, std::string& error)
{
    args.insert(args.begin(), "makescans");
    return scangen::ParseMakeScansArguments(static_cast<int>(args.size()), args.data(), request, error);
}
}  // namespace

TEST(MakeScansArguments, ReadsEveryOption)
{
    scangen::MakeScansRequest request;
    std::string error;
    // The folder "out" sits between options, so options may come before or after it. A seed of
    // 4000000000 is above the signed 32-bit range, so it must be read as unsigned. --turn -90 and
    // --scale-drift -0.03 check that a value starting with '-' is taken as a value, not an option.
    // --unrelated-alike takes no value.
    ASSERT_TRUE(Parse({"--pieces", "4", "out", "--layout", "grid", "--size", "640x480", "--seed", "4000000000",
                       "--scene", "page", "--overlap", "0.4", "--rotation", "2.5", "--turn", "-90", "--scale", "0.02", "--brightness",
                       "6", "--contrast", "0.1", "--noise", "1.5", "--quality", "92", "--unrelated", "1", "--prefix",
                       "part_", "--source-format", "ppm", "--grid-columns", "2", "--scale-drift", "-0.03",
                       "--piece-turns", "0,180,90,270", "--unrelated-alike"},
                      request, error))
        << error;
    const scangen::ScanSetOptions& o = request.options;
    EXPECT_EQ(request.folder, "out");
    EXPECT_FALSE(request.help);
    EXPECT_EQ(o.pieces, 4);
    EXPECT_EQ(o.layout, scangen::Layout::Grid);
    // "640x480" is read as columns by rows.
    EXPECT_EQ(o.pieceCols, 640);
    EXPECT_EQ(o.pieceRows, 480);
    EXPECT_EQ(o.seed, 4000000000u);
    EXPECT_EQ(o.scene, scangen::SceneKind::Page);
    EXPECT_DOUBLE_EQ(o.overlap, 0.4);
    EXPECT_DOUBLE_EQ(o.maxRotation, 2.5);
    EXPECT_DOUBLE_EQ(o.turn, -90.0);
    EXPECT_DOUBLE_EQ(o.maxScaleChange, 0.02);
    EXPECT_DOUBLE_EQ(o.maxBrightness, 6.0);
    EXPECT_DOUBLE_EQ(o.maxContrast, 0.1);
    EXPECT_DOUBLE_EQ(o.noise, 1.5);
    EXPECT_EQ(o.quality, 92);
    EXPECT_EQ(o.unrelated, 1);
    EXPECT_EQ(o.prefix, "part_");
    EXPECT_EQ(o.sourceFormat, scangen::SourceFormat::Ppm);
    EXPECT_EQ(o.gridColumns, 2);
    EXPECT_DOUBLE_EQ(o.scaleDrift, -0.03);
    EXPECT_EQ(o.pieceTurns, (std::vector<int>{0, 180, 90, 270}));
    EXPECT_TRUE(o.unrelatedAlike);
}

TEST(MakeScansArguments, PlainAndHelp)
{
    scangen::MakeScansRequest request;
    std::string error;
    // --plain zeroes noise, brightness and contrast but keeps every other default, such as the
    // piece count of a default ScanSetOptions.
    ASSERT_TRUE(Parse({"out", "--plain"}, request, error));
    EXPECT_EQ(request.options.noise, 0.0);
    EXPECT_EQ(request.options.maxBrightness, 0.0);
    EXPECT_EQ(request.options.maxContrast, 0.0);
    EXPECT_EQ(request.options.pieces, scangen::ScanSetOptions().pieces);
    // The same request object is reused. --help alone parses even with no output folder.
    ASSERT_TRUE(Parse({"--help"}, request, error));
    EXPECT_TRUE(request.help);
    EXPECT_NE(std::string(scangen::MakeScansUsage()).find("--layout"), std::string::npos);
}

TEST(MakeScansArguments, RefusesWhatMakesNoSet)
{
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // Each message is matched as a substring, so a case pins down only part of the error. For
    // example, "16 to 10000" is enough for a size of 8x8.
    const std::vector<Case> cases = {
        {{}, "no output folder"},
        {{"a", "b"}, "more than one output folder"},
        {{"out", "--pieces"}, "--pieces needs a value"},
        {{"out", "--pieces", "three"}, "bad value for --pieces"},
        {{"out", "--pieces", "3.5"}, "bad value for --pieces"},
        {{"out", "--pieces", "0"}, "pieces must be 1 to 256"},
        {{"out", "--size", "640"}, "bad value for --size"},
        {{"out", "--size", "8x8"}, "16 to 10000"},
        {{"out", "--layout", "spiral"}, "bad value for --layout"},
        {{"out", "--scene", "testcard"}, "bad value for --scene"},
        {{"out", "--seed", "-1"}, "bad value for --seed"},
        {{"out", "--overlap", "0.95"}, "overlap must be"},
        {{"out", "--quality", "101"}, "quality must be"},
        {{"out", "--turn", "400"}, "turn of the whole set must be"},
        {{"out", "--noise", "nan"}, "bad value for --noise"},
        {{"out", "--noise", "-1"}, "noise must be"},
        {{"out", "--prefix", "a b"}, "plain name"},
        {{"out", "--prefix", "../x"}, "plain name"},
        {{"out", "--source-format", "png"}, "bad value for --source-format"},
        {{"out", "--colour"}, "unknown option --colour"},
        {{"out", "--piece-turns", "0,45"}, "must be 0, 90, 180 or 270"},
        {{"out", "--piece-turns", "0,,180"}, "bad value for --piece-turns"},
        {{"out", "--pieces", "2", "--piece-turns", "0,90,180"}, "more piece turns than pieces"},
        {{"out", "--pieces", "4", "--grid-columns", "5"}, "grid columns must be"},
        {{"out", "--scale-drift", "0.8"}, "scale drift must be"},
    };
    // Each case gets a fresh request and error, so no case sees what another left behind.
    for (const Case& c : cases) {
        scangen::MakeScansRequest request;
        std::string error;
        EXPECT_FALSE(Parse(c.args, request, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}
