// panorell under a limit on processes and threads (`ulimit -u N`, a user other than
// root): with no thread for the stitch, the stitch runs on the first one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessLimit.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchedFiles.h"
#include "TempFolder.h"

namespace {

TEST(PanorellProcessLimit, WritesTheSamePictureAndAsksItsQuestionsOnTheFirstThread)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    options.unrelated = 1;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    std::vector<std::string> command = {PANORELL_PROGRAM, "--yes"};
    for (const std::string& scan : set.AllPaths())
        command.push_back(scan);
    const ProgramRun free = RunProgram(command, folder.path().string());
    ASSERT_EQ(free.exitCode, 0) << free.err;
    const std::string picture = Trimmed(free.out);
    const std::string expected = ReadWhole(picture);
    std::filesystem::remove(picture);

    const ProgramRun run = RunProgram(UnderProcessLimit(1, command), folder.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Trimmed(run.out), picture);
    EXPECT_NE(run.err.find("[Yes/No] Yes\n"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadWhole(picture) == expected) << "the picture differs";
    EXPECT_EQ(StitchedFiles(folder.path().string()).size(), 1u);
}

}  // namespace
