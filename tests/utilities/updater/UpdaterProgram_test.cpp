// The updater run as a program over media of folders listed in a test mount table.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <set>

#include "CardMedia.h"
#include "RemovableMedia.h"

namespace {

// The exact standard-output text of a successful update; tests compare it whole, so any change to
// the wording has to be made here as well.
const char* const kUpdated =
    "Updated\nYour Morvel SD card has been updated. Look for the Morvel drive icon on your desktop.\n";
// The exact standard-error text when no medium counts as a card; the updater then exits 1 and
// changes nothing (see WithoutACardNothingChanges).
const char* const kNoCard =
    "No Morvel SD card found.\nPlease be sure the card is properly inserted. If you are loading Morvel software "
    "onto a new SD card, please be sure that the card is empty first.\n";

// Every name in the folder, hidden ones too.
std::set<std::string> Names(const fs::path& folder)
{
    // A set makes the comparison independent of directory_iterator's order, which the filesystem
    // leaves unspecified; the iterator never yields "." or "..".
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// symlink_status looks at the link itself and not its target, so a link to a folder is reported as
// a link rather than a directory.
bool IsLink(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

}  // namespace

TEST(UpdaterProgram, UpdatesTheFirstCardAndLeavesTheOtherMediaAlone)
{
    CardMedia media;
    // "NO" holds a visible folder with no mark and a file merely named like the software folder,
    // so it is not a card and has to come out unchanged.
    const fs::path other = media.Volume("NO", {"Photos/a.jpg", "KestrixFiles.txt"});
    media.Volume("NO NAME", {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/bin/deep/lib.dll", "KestrixFiles/readme.txt",
                             "autorun.aru", "Mac/UsersGuide.pdf", "Mac/keep.txt"});

    const ProgramRun run = media.Run();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kUpdated);
    EXPECT_EQ(run.err, "");
    // The card is renamed inside the media folder, which is why the old "NO NAME" path must be
    // gone afterwards.
    const fs::path card = media.MediaRoot() / "MORVEL";
    ASSERT_TRUE(fs::is_directory(card));
    EXPECT_FALSE(fs::exists(media.MediaRoot() / "NO NAME"));
    EXPECT_EQ(ReadWhole((card / ".VolumeIcon.icns").string()), CardMedia::IconBytes());
    // The update removes the software folder, autorun.aru and Mac/UsersGuide.pdf, keeps everything
    // else such as the scans and Mac/keep.txt, and adds the volume icon.
    EXPECT_EQ(Names(card), (std::set<std::string>{".VolumeIcon.icns", "DCIM", "Mac"}));
    EXPECT_EQ(Names(card / "Mac"), std::set<std::string>{"keep.txt"});
    EXPECT_TRUE(fs::exists(card / "DCIM" / "100_SCAN" / "scan1.jpg"));
    EXPECT_EQ(Names(other), (std::set<std::string>{"Photos", "KestrixFiles.txt"}));
    EXPECT_TRUE(fs::exists(other / "Photos" / "a.jpg"));
    // Exactly one tool call is expected, made on the renamed path, so SetFile runs after the
    // rename and never on the old name.
    EXPECT_EQ(media.SetFileCalls(), "SetFile -a C " + card.string() + "\n");
}

TEST(UpdaterProgram, LinksOnTheCardAreRemovedOrReplacedNeverFollowed)
{
    CardMedia media;
    const fs::path outside = media.Root() / "outside";
    MakeItems(outside, {"software/program.dll", "mac/UsersGuide.pdf", "icon.txt", "autorun.txt"});
    // Each marked item is a symlink pointing out of the media folder; the checks below show the
    // updater acts on the links themselves and never writes through them.
    media.Volume("NO NAME", {"DCIM/100_SCAN/", "KestrixFiles->" + (outside / "software").string(),
                             "Mac->" + (outside / "mac").string(),
                             ".VolumeIcon.icns->" + (outside / "icon.txt").string(),
                             "autorun.aru->" + (outside / "autorun.txt").string()});

    const ProgramRun run = media.Run();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const fs::path card = media.MediaRoot() / "MORVEL";
    EXPECT_EQ(Names(card), (std::set<std::string>{".VolumeIcon.icns", "DCIM", "Mac"}));
    // Mac stays the link it was; deleting Mac/UsersGuide.pdf through it would have reached
    // outside/mac, which stays untouched.
    EXPECT_TRUE(IsLink(card / "Mac"));
    // The icon link is replaced by a regular file holding the bundle's icon, so outside/icon.txt
    // keeps its own text.
    EXPECT_FALSE(IsLink(card / ".VolumeIcon.icns"));
    EXPECT_EQ(ReadWhole((card / ".VolumeIcon.icns").string()), CardMedia::IconBytes());
    EXPECT_EQ(ReadWhole((outside / "software" / "program.dll").string()), "software/program.dll");
    EXPECT_EQ(ReadWhole((outside / "mac" / "UsersGuide.pdf").string()), "mac/UsersGuide.pdf");
    EXPECT_EQ(ReadWhole((outside / "icon.txt").string()), "icon.txt");
    EXPECT_EQ(ReadWhole((outside / "autorun.txt").string()), "autorun.txt");
}

TEST(UpdaterProgram, ListsTheCardsAmongTheMedia)
{
    struct Medium {
        std::string name;
        std::vector<std::string> items;
    };
    struct Case {
        const char* what;
        std::vector<Medium> media;
        std::vector<std::string> cards;
        std::string information;
    };
    // Items ending in "/" are folders, "->" makes a link and anything else is a file; the cases
    // show a medium is a card when DCIM/100_SCAN or KestrixFiles is a folder, when Kestrix.exe is
    // a file, or when it has no visible real folder at all. The last line reads "wrong name" when
    // the first card is not named MORVEL, is empty when it is, and reads "no cards" when none is
    // found.
    const std::vector<Case> cases = {
        {"the scan folder marks a card", {{"A", {"DCIM/100_SCAN/", "Photos/"}}}, {"A"}, "wrong name"},
        {"the software folder marks a card", {{"A", {"KestrixFiles/", "Photos/"}}}, {"A"}, "wrong name"},
        {"the software program marks a card", {{"A", {"Kestrix.exe", "Photos/"}}}, {"A"}, "wrong name"},
        {"a folder named like the program marks none", {{"A", {"Kestrix.exe/"}}}, {}, "no cards"},
        {"a scan folder that is a file marks none", {{"A", {"DCIM/100_SCAN", "Photos/"}}}, {}, "no cards"},
        {"an empty volume is offered", {{"A", {}}}, {"A"}, "wrong name"},
        {"a volume of files only is offered", {{"A", {"a.txt", "b.jpg"}}}, {"A"}, "wrong name"},
        {"a visible folder without marks is not", {{"A", {"Photos/", "a.txt"}}}, {}, "no cards"},
        {"hidden folders are not looked at", {{"A", {".Trashes/x", ".Spotlight/", "a.txt"}}}, {"A"}, "wrong name"},
        {"a link to a folder is no folder", {{"A", {"Photos->/"}}}, {"A"}, "wrong name"},
        {"a card as the second medium", {{"B", {"Photos/"}}, {"A", {"DCIM/100_SCAN/"}}}, {"A"}, "wrong name"},
        {"the order of the media is kept",
         {{"C", {}}, {"X", {"Photos/"}}, {"A", {"KestrixFiles/"}}, {"MORVEL", {"DCIM/100_SCAN/"}}},
         {"C", "A", "MORVEL"},
         "wrong name"},
        {"a first card named MORVEL", {{"MORVEL", {"DCIM/100_SCAN/"}}, {"A", {}}}, {"MORVEL", "A"}, ""},
        {"escaped names", {{"NO NAME", {}}, {"tab\there", {}}, {"back\\slash", {}}},
         {"NO NAME", "tab\there", "back\\slash"}, "wrong name"},
        {"no media", {}, {}, "no cards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardMedia media;
        for (const Medium& medium : c.media)
            media.Volume(medium.name, medium.items);
        std::string expected;
        for (const std::string& card : c.cards)
            expected += (media.MediaRoot() / card).string() + "\n";
        // For "a first card named MORVEL" the information is empty, so the output ends with a bare
        // line end after the paths.
        expected += c.information + "\n";

        // With --list the updater only reports and exits 0 even without a card, unlike a plain
        // run, which exits 1.
        const ProgramRun run = media.Run({"--list"});

        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

TEST(UpdaterProgram, ACardWhosePathHoldsALineEndIsListedOnOneLine)
{
    CardMedia media;
    media.Volume("NO\nNAME's\\", {"DCIM/100_SCAN/"});
    media.Volume("bell\a", {});
    media.Volume("tab\tonly", {});

    const ProgramRun run = media.Run({"--list"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string root = media.MediaRoot().string();
    // A path holding a line end or another control character other than tab is printed in bash
    // $'...' quoting: the line end becomes backslash-n, the apostrophe backslash-apostrophe, the
    // backslash a doubled backslash, and the bell \x07. A name holding only a tab is printed raw,
    // because a tab cannot break the one-path-per-line output.
    EXPECT_EQ(run.out, "$'" + root + "/NO\\nNAME\\'s\\\\'\n" + "$'" + root + "/bell\\x07'\n" + root +
                           "/tab\tonly\n" + "wrong name\n");
}

TEST(UpdaterProgram, OnlyMountsInsideTheMediaFoldersAreMedia)
{
    CardMedia media;
    const fs::path elsewhere = media.Root() / "elsewhere" / "CARD";
    MakeItems(elsewhere, {"DCIM/100_SCAN/"});
    // Three mounts that must not count: a card-like folder outside the media root, the media root
    // itself, and a path under it that does not exist; only the volume directly inside is listed.
    media.Mount(elsewhere);
    media.Mount(media.MediaRoot());
    media.Mount(media.MediaRoot() / "gone");
    const fs::path card = media.Volume("CARD", {"KestrixFiles/"});

    const ProgramRun run = media.Run({"--list"});

    EXPECT_EQ(run.out, card.string() + "\nwrong name\n");
}

TEST(UpdaterProgram, WithoutACardNothingChanges)
{
    CardMedia media;
    const fs::path other = media.Volume("NO", {"Photos/a.jpg", "autorun.aru"});

    const ProgramRun run = media.Run();

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kNoCard);
    EXPECT_EQ(Names(other), (std::set<std::string>{"Photos", "autorun.aru"}));
    // With no call-log file at all, SetFile never ran.
    EXPECT_FALSE(fs::exists(media.CallLog()));
}

TEST(UpdaterProgram, AFailedStepIsReportedAndEndsTheUpdate)
{
    struct Case {
        const char* what;
        std::function<void(CardMedia&)> arrange;
        std::string error;  // with <card>, <media> and <bundle> for their paths
        const char* volumeAfter;
        std::string setFileCalls;
        bool changed;  // false: the card is left as it was
    };
    // Each case breaks one step, and the messages show each step's name and its path. In every
    // case the volume is back under its old name with the software folder and without an icon
    // file, so a failure at any step, even after SetFile has run on the renamed card, leaves the
    // card as it was.
    const std::vector<Case> cases = {
        {"the bundle has no icon", [](CardMedia& m) { fs::remove(m.Resources() / "icon.icns"); },
         "copy icon \"<bundle>/Resources/icon.icns\": No such file or directory", "NO NAME", "", false},
        {"the bundle's icon is a folder",
         [](CardMedia& m) {
             fs::remove(m.Resources() / "icon.icns");
             fs::create_directories(m.Resources() / "icon.icns");
         },
         "copy icon \"<bundle>/Resources/icon.icns\": is not a file", "NO NAME", "", false},
        {"the card's icon name is a folder",
         [](CardMedia& m) { MakeItems(m.MediaRoot() / "NO NAME", {".VolumeIcon.icns/"}); },
         "copy icon \"<card>/.VolumeIcon.icns\": Is a directory", "NO NAME", "", false},
        {"the volume name is taken", [](CardMedia& m) { MakeItems(m.MediaRoot() / "MORVEL", {"mine.txt"}); },
         "rename volume \"<card>\": File exists (renaming to <media>/MORVEL)", "NO NAME", "", false},
        {"the bundle has no SetFile tool", [](CardMedia& m) { fs::remove(m.Resources() / "SetFile"); },
         "SetFile \"<bundle>/Resources/SetFile\": No such file or directory", "NO NAME", "", false},
        {"SetFile fails", [](CardMedia& m) { m.SetFileExits(1); },
         "SetFile \"<media>/MORVEL\": <bundle>/Resources/SetFile exited with status 1", "NO NAME",
         "SetFile -a C <media>/MORVEL\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardMedia media;
        const fs::path card = media.Volume("NO NAME", {"KestrixFiles/a.dll", "DCIM/100_SCAN/"});
        c.arrange(media);
        // Replaces every <card>, <media> and <bundle> mark with this case's real path, e.g.
        // "<media>/MORVEL" becomes the temporary media root followed by /MORVEL.
        auto paths = [&](std::string text) {
            for (const auto& [mark, path] : {std::pair<std::string, std::string>{"<card>", card.string()},
                                             {"<media>", media.MediaRoot().string()},
                                             {"<bundle>", media.BundleFolder()}})
                for (size_t at; (at = text.find(mark)) != std::string::npos;)
                    text.replace(at, mark.size(), path);
            return text;
        };

        const ProgramRun run = media.Run();

        // A failed step exits 2, distinct from 1 when there is no card and 0 on success.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "The Morvel SD card was not updated: " + paths(c.error) + "\n");
        const fs::path after = media.MediaRoot() / c.volumeAfter;
        EXPECT_TRUE(fs::exists(after / "DCIM" / "100_SCAN"));
        EXPECT_EQ(fs::exists(after / "KestrixFiles" / "a.dll"), !c.changed);
        EXPECT_EQ(fs::is_regular_file(after / ".VolumeIcon.icns"), c.changed);
        EXPECT_EQ(ReadWhole(media.CallLog()), paths(c.setFileCalls));
        // No half-written icon is left behind.
        for (const std::string& name : Names(after))
            EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    }
}

// `ulimit -f` at each size the icon's copy can meet (enough for the updater's own
// message), on a card with an icon of its own: the updater is never ended by SIGXFSZ;
// the card is as it was, the failure naming the icon's file, or updated whole; and
// nothing partial is left either way.
TEST(UpdaterProgram, UnderAFileSizeLimitTheCardIsLeftAsItWasOrUpdatedWhole)
{
    // A 10000-byte icon; any limit below its size makes its copy fail part-way, while a limit
    // equal to it lets the copy through.
    const std::string icon(10000, 'i');
    const struct {
        rlim_t limit;
        bool updated;
    } cases[] = {{512, false}, {4096, false}, {icon.size() - 1, false}, {icon.size(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        CardMedia media;
        WriteText(media.Resources() / "icon.icns", icon);
        const fs::path card = media.Volume("NO NAME", {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/bin/a.dll",
                                                       "autorun.aru", "Mac/UsersGuide.pdf", "Mac/keep.txt"});
        WriteText(card / ".VolumeIcon.icns", "the card's own icon");
        // Contents maps each path under the media root to its content, with "/" for folders, so a
        // failed run can be compared with this snapshot entry for entry.
        const std::map<std::string, std::string> before = Contents(media.MediaRoot());

        ProgramRun run;
        {
            // The braces end the limit right after the run, before the checks below read the tree.
            const CFileSizeLimit limit(c.limit);
            run = media.Run();
        }

        // Writing past the limit would raise SIGXFSZ, whose default action ends the process; the
        // updater has to see the write fail with "File too large" instead.
        EXPECT_FALSE(run.endedBySignal) << run.exitCode;
        if (c.updated) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // Updated whole: renamed, the card's own icon replaced by the full 10000 bytes, and
            // the same removals as in the first test.
            EXPECT_EQ(Contents(media.MediaRoot()),
                      (std::map<std::string, std::string>{{"MORVEL", "/"},
                                                          {"MORVEL/.VolumeIcon.icns", icon},
                                                          {"MORVEL/DCIM", "/"},
                                                          {"MORVEL/DCIM/100_SCAN", "/"},
                                                          {"MORVEL/DCIM/100_SCAN/scan1.jpg", "DCIM/100_SCAN/scan1.jpg"},
                                                          {"MORVEL/Mac", "/"},
                                                          {"MORVEL/Mac/keep.txt", "Mac/keep.txt"}}));
        } else {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, "The Morvel SD card was not updated: copy icon \"" + card.string() +
                                   "/.VolumeIcon.icns\": File too large\n");
            // On failure every entry, the card's own icon included, matches the snapshot, and no
            // SetFile call was made.
            EXPECT_EQ(Contents(media.MediaRoot()), before);
            EXPECT_FALSE(fs::exists(media.CallLog()));
        }
    }
}

// Signals while the card is being changed, to the updater alone or to its whole
// process group as a terminal sends them: the update is finished first, whole. Then
// Ctrl-\ ends it as the others do, and not by its own action, which leaves a core.
TEST(UpdaterProgram, ASignalDuringTheStepsWaitsForTheWholeUpdate)
{
    for (const bool toGroup : {false, true}) {
        for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(strsignal(number)) + (toGroup ? " to the group" : " to the updater"));
            CardMedia media;
            media.Volume("NO NAME", {"KestrixFiles/a.dll", "DCIM/100_SCAN/"});
            media.SetFileExits(0, true);
            // SignalOnCue sends number, to the updater alone or to its group, once its test
            // returns true, here once media.StartMark() exists.
            SignalOnCue signal{[&] { return fs::exists(media.StartMark()); }, number, toGroup};

            const ProgramRun run = media.Run({}, &signal);

            ASSERT_TRUE(signal.sent) << run.err;
            // The exit code follows the shell convention of 128 plus the signal number, e.g. 143
            // for SIGTERM (15).
            EXPECT_EQ(run.exitCode, 128 + number) << run.err;
            // For SIGQUIT the updater exits with 131 itself rather than being ended by the signal,
            // so no core is written.
            if (number == SIGQUIT) {
                EXPECT_FALSE(run.endedBySignal);
            }
            const fs::path card = media.MediaRoot() / "MORVEL";
            EXPECT_EQ(media.SetFileCalls(), "SetFile -a C " + card.string() + "\n");
            EXPECT_EQ(ReadWhole((card / ".VolumeIcon.icns").string()), CardMedia::IconBytes());
            // The volume had no Mac folder, so the finished card holds only the icon and DCIM.
            EXPECT_EQ(Names(card), (std::set<std::string>{".VolumeIcon.icns", "DCIM"}));
        }
    }
}

TEST(UpdaterProgram, TheSystemVersionChoosesTheSetFileTool)
{
    const struct {
        const char* version;
        const char* tool;  // empty: none runs
    } cases[] = {{"10.4", ""}, {"10.4.11", ""}, {"10.5", "SetFile2"}, {"10.6.8", "SetFile2"},
                 {"10.7", "SetFile"}, {"11.0", "SetFile"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CardMedia media;
        media.Volume("NO NAME", {"DCIM/100_SCAN/"});

        // The version is given as a setting, so the choice is tested apart from the host's own
        // system.
        const ProgramRun run = media.Run({"--set", std::string("systemVersion=") + c.version});

        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string card = (media.MediaRoot() / "MORVEL").string();
        EXPECT_EQ(ReadWhole(media.CallLog()), *c.tool ? std::string(c.tool) + " -a C " + card + "\n" : "");
    }
}

TEST(UpdaterProgram, ACardNamedMorvelKeepsItsName)
{
    CardMedia media;
    // Already named MORVEL, so there is no rename; Kestrix.exe is a file and stays, while the
    // software folder goes.
    const fs::path card = media.Volume("MORVEL", {"KestrixFiles/", "Kestrix.exe"});

    const ProgramRun run = media.Run();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Names(card), (std::set<std::string>{".VolumeIcon.icns", "Kestrix.exe"}));
    EXPECT_EQ(media.SetFileCalls(), "SetFile -a C " + card.string() + "\n");
}

TEST(UpdaterProgram, RefusesWhatItCannotDo)
{
    CardMedia media;
    media.Volume("NO NAME");
    // Tables past the bounds: read whole, they would take the memory of many times their size.
    const std::string huge = media.Root().string() + "/huge-table";
    {
        std::ofstream out(huge);
        // Each line is a mount-table entry padded to just over 100 bytes, written until the file
        // exceeds kMaxMountTableBytes.
        const std::string line = "1 0 8:1 / / rw - ext4 /dev/sda1 rw" + std::string(64, ' ') + "\n";
        for (std::size_t written = 0; written <= cocoa::kMaxMountTableBytes; written += line.size())
            out << line;
    }
    const std::string longLine = media.Root().string() + "/long-line-table";
    // The second line holds kMaxMountLineBytes + 1 bytes, one past the limit, and has no line end;
    // the expected messages quote both limits in bytes.
    std::ofstream(longLine) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" << std::string(cocoa::kMaxMountLineBytes + 1, 'x');
    // Argument and setting errors exit 64; failures to read the mount table or find the bundle
    // exit 2.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string error;
    } cases[] = {
        {{"--frobnicate"}, 64, "updater: unknown argument \"--frobnicate\"\n"},
        {{"--set"}, 64, "updater: --set needs a value\n"},
        {{"--set", "=x"}, 64, "updater: a setting is NAME=VALUE, not \"=x\"\n"},
        {{"--set", "systemVersion=ten"}, 64, "updater: systemVersion takes a version such as 10.5.8, not \"ten\"\n"},
        {{"--set", "mountTabel=/proc/self/mountinfo", "--list"},
         64,
         "updater: unknown setting \"mountTabel\" (known: mediaRoot, mountTable, systemVersion)\n"},
        {{"--set", "mountTable=" + media.Root().string() + "/none", "--list"},
         2,
         "updater: cannot read the mount table " + media.Root().string() + "/none: No such file or directory\n"},
        {{"--set", "mountTable=" + media.Root().string()},
         2,
         "updater: cannot read the mount table " + media.Root().string() + ": Is a directory\n"},
        {{"--set", "mountTable=" + huge, "--list"},
         2,
         "updater: cannot read the mount table " + huge + ": it is larger than 16777216 bytes\n"},
        {{"--set", "mountTable=" + longLine},
         2,
         "updater: cannot read the mount table " + longLine + ": line 2 is longer than 65536 bytes\n"},
        {{"--bundle", media.Root().string() + "/none"},
         2,
         "updater: no bundle folder at " + media.Root().string() + "/none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun run = media.Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Only the start of standard error is compared, so any further text after the expected
        // message is allowed.
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error);
        // None of these refusals may touch the volume.
        EXPECT_TRUE(fs::exists(media.MediaRoot() / "NO NAME"));
    }
}
