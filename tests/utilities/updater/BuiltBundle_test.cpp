// The bundle the build makes beside the program: its icon, its SetFile stand-in and
// its strings.

#include <gtest/gtest.h>

#include <cstdint>

#include "CardMedia.h"

namespace {

const fs::path kBuiltResources = fs::path(UPDATER_BUNDLE) / "Resources";

// Reads four bytes from `at`, most significant first, so bytes 00 00 01 00 give 256. The cast to
// unsigned char keeps bytes above 0x7F from sign-extending.
uint32_t BigEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

TEST(BuiltBundle, TheIconHoldsPngImagesOfItsSizes)
{
    const std::string icon = ReadWhole((kBuiltResources / "icon.icns").string());
    ASSERT_GE(icon.size(), 8u);
    EXPECT_EQ(icon.substr(0, 4), "icns");
    // An icns file starts with its tag and its whole length. Each entry after that is a tag and a
    // length, and that length counts the entry's own 8-byte header.
    EXPECT_EQ(BigEndian(icon, 4), icon.size());
    std::vector<std::pair<std::string, uint32_t>> images;
    for (size_t at = 8; at + 8 <= icon.size();) {
        const uint32_t length = BigEndian(icon, at + 4);
        // The minimum is 8 header bytes plus 24 bytes of PNG: the signature, IHDR's length and
        // type, then the width and height read at offsets 16 and 20.
        ASSERT_GE(length, 8u + 24u);
        ASSERT_LE(at + length, icon.size());
        const std::string png = icon.substr(at + 8, length - 8);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        const uint32_t width = BigEndian(png, 16), height = BigEndian(png, 20);
        EXPECT_EQ(width, height);
        images.emplace_back(icon.substr(at, 4), width);
        at += length;
    }
    EXPECT_EQ(images, (std::vector<std::pair<std::string, uint32_t>>{{"ic07", 128}, {"ic08", 256}}));
}

// Expected exit codes: 0 for -a C on an existing folder, 1 for a missing path, and 2 for another
// attribute or a wrong number of arguments. Both tools must give the same codes.
TEST(BuiltBundle, SetFileAcceptsOnlyTheCustomIconRequest)
{
    CTempFolder folder;
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"-a", "C", folder.path().string()}, 0},
        {{"-a", "C", folder.Path("missing")}, 1},
        {{"-a", "V", folder.path().string()}, 2},
        {{"-a", "C"}, 2},
        {{"-a", "C", folder.path().string(), "extra"}, 2},
    };
    for (const char* tool : {"SetFile", "SetFile2"}) {
        for (const auto& c : cases) {
            std::vector<std::string> args{(kBuiltResources / tool).string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(RunProgram(args, folder.path().string()).exitCode, c.exitCode) << tool << " " << c.args.size();
        }
    }
}

// Run with its own bundle on a card named NO NAME, the built updater must rename the card to
// MORVEL, install the bundle's icon byte for byte and remove autorun.aru.
TEST(BuiltBundle, TheProgramUpdatesWithItsOwnBundle)
{
    CardMedia media;
    media.Volume("NO NAME", {"DCIM/100_SCAN/", "autorun.aru"});
    std::vector<std::string> args{UPDATER_PROGRAM};
    for (const std::string& setting : media.Settings())
        args.push_back(setting);

    const ProgramRun run = RunProgram(args, media.Root().string());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const fs::path card = media.MediaRoot() / "MORVEL";
    EXPECT_EQ(ReadWhole((card / ".VolumeIcon.icns").string()), ReadWhole((kBuiltResources / "icon.icns").string()));
    EXPECT_FALSE(fs::exists(card / "autorun.aru"));
}

TEST(BuiltBundle, TheInformationLineComesFromItsStrings)
{
    CardMedia media;
    std::vector<std::string> args{UPDATER_PROGRAM, "--list"};
    for (const std::string& setting : media.Settings())
        args.push_back(setting);
    // The first run finds no volume in the table. The second finds NO NAME and prints its path,
    // then the wrong-name line.
    const ProgramRun none = RunProgram(args, media.Root().string());
    media.Volume("NO NAME");
    const ProgramRun wrongName = RunProgram(args, media.Root().string());

    EXPECT_EQ(none.out, "No Morvel SD card found. Insert the card, then rescan.\n");
    EXPECT_EQ(wrongName.out, (media.MediaRoot() / "NO NAME").string() +
                                 "\nThis card is not named MORVEL yet: updating it renames it.\n");
}
