/*
 * Checks ParseMorvStitchArguments and MorvStitchUsage. Parse builds a C-style argv and returns the
 * success flag together with the filled request or the error text. Before each test, the fixture
 * creates real files in a temporary folder, so that existence, extension and path checks run
 * against disk. Successful cases compare scan lists and thread counts exactly. Failures only need
 * to contain a reason fragment.
 */
#include "MorvStitchArguments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TempFolder.h"

namespace {

struct Parsed {
    bool ok;
    MorvStitchRequest request;
    std::string error;
};

Parsed Parse(std::vector<std::string> args)
{
    // argv[0] is the program name, as on a real command line, so the listed arguments start at
    // argv[1].
    args.insert(args.begin(), "morvstitch");
    // These pointers borrow from args, a by-value copy that lives until Parse returns, so they
    // stay valid through the parse call.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Parsed p;
    p.ok = ParseMorvStitchArguments(static_cast<int>(argv.size()), argv.data(), p.request, p.error);
    return p;
}

class MorvStitchArguments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each file holds one byte so it exists and is not empty. b.JPG is accepted although upper
        // case, while notes.txt and photo.jpeg are refused.
        for (const char* name : {"a.jpg", "b.JPG", "c.ppm", "notes.txt", "photo.jpeg", "two\nlines.jpg"})
            std::ofstream(folder.Path(name)) << "x";
    }
    std::string P(const char* name) const { return folder.Path(name); }
    CTempFolder folder;
};

TEST_F(MorvStitchArguments, TakesTwoOrMoreReadableScans)
{
    const Parsed p = Parse({P("a.jpg"), "--verbose", P("b.JPG"), P("c.ppm")});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.request.verbose);
    EXPECT_EQ(p.request.scans, (std::vector<std::string>{P("a.jpg"), P("b.JPG"), P("c.ppm")}));

    const Parsed help = Parse({"--help"});
    ASSERT_TRUE(help.ok);
    EXPECT_TRUE(help.request.help);
}

TEST_F(MorvStitchArguments, TakesAThreadCountInEitherSpelling)
{
    struct Case {
        std::vector<std::string> args;
        int threads;
    };
    // Without --threads the request keeps 0. 1 and 256 are the accepted bounds, and the option
    // works with a space or an equals sign.
    const Case cases[] = {
        {{P("a.jpg"), P("b.JPG")}, 0},
        {{"--threads", "1", P("a.jpg"), P("b.JPG")}, 1},
        {{P("a.jpg"), "--threads=8", P("b.JPG")}, 8},
        {{"--threads", "256", P("a.jpg"), P("b.JPG")}, 256},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.request.threads, c.threads);
        EXPECT_EQ(p.request.scans.size(), 2u);
    }
    EXPECT_NE(std::string(MorvStitchUsage()).find("--threads N"), std::string::npos);
}

TEST_F(MorvStitchArguments, RefusesWhatCannotBeStitchedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // 0 and 257 fall just outside 1 to 256. "--threads=" reports its empty value as "", and a
    // trailing --threads lacks its number.
    const Case cases[] = {
        {{}, "at least two scans"},
        {{P("a.jpg")}, "at least two scans"},
        {{P("a.jpg"), P("a.jpg"), "--fast"}, "unknown option --fast"},
        {{P("a.jpg"), P("missing.jpg")}, "missing.jpg: no such file"},
        {{P("a.jpg"), folder.Path("")}, "not a file"},
        {{P("a.jpg"), P("notes.txt")}, "notes.txt: only .jpg (JPEG) and .ppm scans"},
        {{P("a.jpg"), P("photo.jpeg")}, "photo.jpeg: only .jpg (JPEG) and .ppm scans"},
        {{P("a.jpg"), P("two\nlines.jpg")}, "lines.jpg: a line break in a scan's path"},
        {{P("a.jpg"), P("b.JPG"), "--threads"}, "--threads needs a number"},
        {{"--threads", "0", P("a.jpg"), P("b.JPG")}, "not \"0\""},
        {{"--threads", "257", P("a.jpg"), P("b.JPG")}, "from 1 to 256"},
        {{"--threads=-2", P("a.jpg"), P("b.JPG")}, "not \"-2\""},
        {{"--threads", "2x", P("a.jpg"), P("b.JPG")}, "not \"2x\""},
        {{"--threads=", P("a.jpg"), P("b.JPG")}, "not \"\""},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << c.reason;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
    }
}

TEST(MorvStitchUsage, NamesTheCommandAndItsExitStatuses)
{
    const std::string usage = MorvStitchUsage();
    // rfind from position 0 succeeds only if the usage text starts with this prefix.
    EXPECT_EQ(usage.rfind("Usage: morvstitch", 0), 0u);
    for (const char* status : {"0 stitched", "1 error", "2 the scans do not overlap", "3 canceled", "64 bad usage"})
        EXPECT_NE(usage.find(status), std::string::npos) << status;
}

}  // namespace
