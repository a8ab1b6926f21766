/*
 * Tests SpawningWorkspace, which opens a file by starting an opener program on it, and
 * RecordingWorkspace. A shell-script opener writes its arguments to a file, so the tests read back
 * exactly the argv the opener got. That file is written under a temporary name and then moved into
 * place, so WaitForFile never reads it half written. Each open attempt is also reported to the UI
 * as an "open" item with its path and whether it opened.
 */
#include "Log.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BlockedSignals.h"
#include "TempFolder.h"

using namespace cocoa;

namespace {

// An opener that writes its arguments, one a line, to a file beside it.
std::string MakeRecordingOpener(const CTempFolder& folder)
{
    const std::string script = folder.Path("opener.sh");
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << folder.Path("args.tmp")
                          << " && mv " << folder.Path("args.tmp") << " " << folder.Path("args") << "\n";
    // Mode 0755: the owner can run and write it, and everyone can run it.
    chmod(script.c_str(), 0755);
    return script;
}

// Polls every 5 ms for up to 30 seconds. If the file never appears it returns an empty string, so
// the test's comparison fails instead of hanging.
std::string WaitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The relative name is resolved against the working directory at open time. The opener must get
// exactly one argument, the absolute path, with no shell splitting at ";" or the space and no
// option reading of the leading "-". The working directory is restored before any ASSERT can
// return early.
TEST(SpawningWorkspace, StartsTheOpenerWithTheAbsolutePathAsItsOnlyArgument)
{
    CTempFolder folder;
    const std::string opener = MakeRecordingOpener(folder);
    std::filesystem::create_directory(folder.path() / "docs");
    // A name that would read as an option, and one a shell would split.
    std::ofstream(folder.path() / "docs" / "-rf; x.pdf") << "%PDF";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path() / "docs");
    RecordingUi ui;
    SpawningWorkspace workspace(ui, opener);
    const bool opened = workspace.OpenFile("-rf; x.pdf");
    std::filesystem::current_path(previous);

    EXPECT_TRUE(opened);
    EXPECT_EQ(WaitForFile(folder.Path("args")), folder.Path("docs") + "/-rf; x.pdf\n");
    const auto shown = ui.OfKind("open");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["path"].asString(), folder.Path("docs") + "/-rf; x.pdf");
    EXPECT_TRUE(shown[0]["opened"].asBool());
}

// The opened picture's viewer is no part of the program that opens it, which holds the
// signals that ask it to end while it works and ignores SIGPIPE and SIGXFSZ: the viewer
// gets them all as if started by hand.
TEST(SpawningWorkspace, TheOpenerStartsWithNoSignalBlocked)
{
    CTempFolder folder;
    const std::string opener = folder.Path("opener"), record = folder.Path("blocked");
    WriteBlockedSignalsRecorder(opener, record);
    std::ofstream(folder.path() / "there.pdf") << "%PDF";
    RecordingUi ui;
    SpawningWorkspace workspace(ui, opener);
    bool opened = false;
    {
        // Termination signals are held only around OpenFile. The recorder writes what the started
        // opener found blocked, and that must be none.
        const HeldTerminationSignals held;
        opened = workspace.OpenFile(folder.Path("there.pdf"));
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(WaitForFile(record), kNoSignalBlocked);
}

// An empty path fails as "no such file", just like a missing file. A missing opener logs the
// strerror text. Each case gives one log line and one failed "open" item. The args file never
// appears because the recording opener never ran.
TEST(SpawningWorkspace, MissingFileOrOpenerFailsWithALogLine)
{
    CTempFolder folder;
    std::ofstream(folder.path() / "there.pdf") << "%PDF";
    struct Case {
        std::string path;
        std::string opener;
        std::string logged;
    };
    const Case cases[] = {
        {folder.Path("gone.pdf"), MakeRecordingOpener(folder), "no such file"},
        {"", MakeRecordingOpener(folder), "no such file"},
        {folder.Path("there.pdf"), "no-such-opener-program", "No such file or directory"},
    };
    for (const Case& c : cases) {
        ScopedLogRecorder log;
        RecordingUi ui;
        SpawningWorkspace workspace(ui, c.opener);
        EXPECT_FALSE(workspace.OpenFile(c.path)) << c.path;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
        ASSERT_EQ(ui.OfKind("open").size(), 1u);
        EXPECT_FALSE(ui.OfKind("open")[0]["opened"].asBool());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path("args")));
}

// OpenFile returns answer, which is true until changed, and records every path even when it
// answers false.
TEST(RecordingWorkspace, RecordsAndAnswersAsTold)
{
    RecordingWorkspace workspace;
    EXPECT_TRUE(workspace.OpenFile("/a"));
    workspace.answer = false;
    EXPECT_FALSE(workspace.OpenFile("/b"));
    EXPECT_EQ(workspace.Opened(), (std::vector<std::string>{"/a", "/b"}));
}
