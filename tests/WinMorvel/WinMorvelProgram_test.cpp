// The launcher run as a program, copied into trees of its own with a stand-in for the
// main program that records how it was started.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BlockedSignals.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "WaitUntil.h"

namespace fs = std::filesystem;

namespace {

class LauncherTree {
public:
    // The launcher at `folder` below the root.
    explicit LauncherTree(const std::string& folder = "")
        : m_folder(folder.empty() ? m_root.path() : m_root.path() / folder)
    {
        fs::create_directories(m_folder);
        fs::copy_file(LAUNCHER_PROGRAM, m_folder / "WinMorvel");
    }

    const fs::path& Folder() const { return m_folder; }

    // The main program's stand-in and its resource folder in `sub` beside the launcher.
    fs::path Install(const std::string& sub) const
    {
        // An empty `sub` installs right beside the launcher, where it is looked for when arguments
        // are given.
        const fs::path at = sub.empty() ? m_folder : m_folder / sub;
        fs::create_directories(at / "resource");
        fs::copy_file(FAKE_MAIN_PROGRAM, at / "winkestrix.exe");
        return at / "winkestrix.exe";
    }

    ProgramRun Run(std::vector<std::string> arguments = {}) const
    {
        // The copy's own path goes first, as its argv[0].
        arguments.insert(arguments.begin(), (m_folder / "WinMorvel").string());
        return RunProgram(arguments, m_root.path().string());
    }

    // What the stand-in started from `program` recorded, once it has: its arguments and
    // working folder.
    static std::string Started(const fs::path& program)
    {
        const fs::path record = program.parent_path() / "started.txt";
        if (!WaitUntil([&] { return fs::exists(record); }, std::chrono::seconds(20)))
            return "(never started)";
        return ReadWhole(record.string());
    }

private:
    // Declared before m_folder so it is built first, since m_folder's initializer reads its path.
    CTempFolder m_root{"launcher"};
    fs::path m_folder;
};

std::string StartRecord(const fs::path& program)
{
    return "1\n" + program.string() + "\n" + fs::current_path().string() + "\n";
}

}  // namespace

TEST(WinMorvelProgram, StartsTheInstalledProgramWithoutPassingAnythingOn)
{
    const struct {
        const char* what;
        std::string launcherFolder;
        std::vector<std::string> arguments;
        std::string programFolder;  // beside the launcher
    } cases[] = {
        {"installed", "", {}, "WinKestrix"},
        {"an argument looks beside the launcher", "", {"--anything", "two"}, ""},
        {"an empty argument too", "", {""}, ""},
        {"in a folder of more than 260 characters", std::string(120, 'a') + "/" + std::string(120, 'b') + "/c d",
         {}, "WinKestrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The long case puts over 240 characters and a space below the temporary root.
        LauncherTree tree(c.launcherFolder);
        const fs::path program = tree.Install(c.programFolder);
        // A second copy in the other place checks that only the chosen one starts.
        const fs::path other = tree.Install(c.programFolder.empty() ? "WinKestrix" : "");

        const ProgramRun run = tree.Run(c.arguments);

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(LauncherTree::Started(program), StartRecord(program));
        EXPECT_FALSE(fs::exists(other.parent_path() / "started.txt"));
    }
}

// The launcher takes failed writes as errors, not as SIGPIPE or SIGXFSZ; the program
// it starts is no part of it and gets them, and every other signal, as if started by
// hand.
TEST(WinMorvelProgram, TheProgramStartsWithTheSignalsAsIfStartedByHand)
{
    LauncherTree tree;
    const fs::path program = tree.Folder() / "WinKestrix" / "winkestrix.exe";
    fs::create_directories(program.parent_path() / "resource");
    const std::string record = (tree.Folder() / "signals").string();
    WriteBlockedSignalsRecorder(program.string(), record);

    const ProgramRun run = tree.Run();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Polled because the started program can write its record after the launcher has returned.
    EXPECT_TRUE(WaitUntil([&] { return ReadWhole(record) == kNoSignalBlocked; }, std::chrono::seconds(20)))
        << ReadWhole(record);
}

TEST(WinMorvelProgram, EachFailureShowsOneMessageAndEndsWithItsStatus)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::function<void(const LauncherTree&)> arrange;
        int exitCode;
        std::string message;  // <F> for the launcher's folder
    };
    // Exit 1 is for a program or resource folder not found, exit 2 for a program found but not
    // started; each gives one line on standard error and nothing on standard output.
    const Case cases[] = {
        {"no program", {}, [](const LauncherTree&) {}, 1, "Could not find program: <F>/WinKestrix/winkestrix.exe"},
        {"no program beside", {"x"}, [](const LauncherTree& t) { t.Install("WinKestrix"); }, 1,
         "Could not find program: <F>/winkestrix.exe"},
        {"no resources", {},
         [](const LauncherTree& t) { fs::remove_all(t.Install("WinKestrix").parent_path() / "resource"); }, 1,
         "Could not find resource directory: <F>/WinKestrix/resource"},
        {"resources a file", {},
         [](const LauncherTree& t) {
             const fs::path resources = t.Install("WinKestrix").parent_path() / "resource";
             fs::remove_all(resources);
             // A plain file where the resource folder belongs.
             std::ofstream(resources) << "x";
         },
         1, "Could not find resource directory: <F>/WinKestrix/resource"},
        {"a program that may not be run", {},
         [](const LauncherTree& t) {
             // Without execute permission the start fails with error 13.
             fs::permissions(t.Install("WinKestrix"), fs::perms::owner_read | fs::perms::owner_write);
         },
         2, "Failed (13) while opening <F>/WinKestrix/winkestrix.exe"},
        {"a program that is a folder", {},
         [](const LauncherTree& t) {
             // A folder at the program's path passes the lookup but cannot be started.
             fs::create_directories(t.Folder() / "WinKestrix" / "winkestrix.exe");
             fs::create_directories(t.Folder() / "WinKestrix" / "resource");
         },
         2, "Failed (13) while opening <F>/WinKestrix/winkestrix.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LauncherTree tree;
        c.arrange(tree);
        std::string message = c.message;
        // <F> is replaced by this tree's launcher folder.
        message.replace(message.find("<F>"), 3, tree.Folder().string());

        const ProgramRun run = tree.Run(c.arguments);

        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, "Morvel Kestrix Error: " + message + "\n");
        EXPECT_EQ(run.out, "");
    }
}
