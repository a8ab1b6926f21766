/*
 * Tests Bundle, which opens an application folder holding Info.json and a Resources folder. It
 * answers setting lookups, localized strings from strings.json and from named tables beside it,
 * and resource paths. Settings supplies NAME=VALUE overrides that take precedence over Info.json.
 * MakeBundle writes a minimal valid bundle into a temporary folder, and the failure tests damage
 * one part of it at a time and check the error text. The file ends with tests of
 * ParseVersionTriple.
 */
#include "Bundle.h"
#include "SystemVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace fs = std::filesystem;
using cocoa::Bundle;
using cocoa::Settings;

namespace {

// Creates the parent folders first so that nested resource files can be written. Binary mode
// writes the text bytes unchanged.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void MakeBundle(const fs::path& dir)
{
    // "n" is a JSON number, which shows that non-string values are read back as text.
    Write(dir / "Info.json", R"({"CFBundleVersion": "2.3.1", "updateFeed": "https://example.invalid/feed", "n": 7})");
    Write(dir / "Resources" / "strings.json", R"({"Menu_Quit": "Quit Morvel", "Label_Startup": "Loading…"})");
    Write(dir / "Resources" / "html" / "index.html", "<title>x</title>");
}

}  // namespace

TEST(Bundle, ReadsPathsInformationStringsAndResources)
{
    CTempFolder folder;
    MakeBundle(folder.path() / "App");
    std::string error;
    // The path is given with a trailing slash; BundlePath reports it without one.
    auto bundle = Bundle::Open(folder.Path("App") + "/", Settings(), error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->BundlePath(), folder.Path("App"));
    EXPECT_EQ(bundle->ResourcePath(), folder.Path("App") + "/Resources");
    EXPECT_EQ(bundle->Setting("CFBundleVersion"), "2.3.1");
    EXPECT_EQ(bundle->Setting("n"), "7");
    // The second argument is returned only when the key is absent.
    EXPECT_EQ(bundle->Setting("absent", "fallback"), "fallback");
    EXPECT_EQ(bundle->LocalizedString("Menu_Quit"), "Quit Morvel");
    EXPECT_EQ(bundle->LocalizedString("Label_Startup"), "Loading…");
    // A key missing from the table gives an empty string.
    EXPECT_EQ(bundle->LocalizedString("Menu_About"), "");
    EXPECT_EQ(bundle->PathForResource("index", "html", "html"), folder.Path("App") + "/Resources/html/index.html");
    // A resource that does not exist gives an empty path.
    EXPECT_EQ(bundle->PathForResource("missing", "html", "html"), "");
}

TEST(Bundle, SettingsLieOverTheInformationFile)
{
    CTempFolder folder;
    MakeBundle(folder.path());
    // Each name that may be overridden is declared up front together with its kind.
    Settings settings({{"updateFeed", settings::SettingKind::WebAddress}, {"interpreter", settings::SettingKind::Text}});
    std::string error;
    ASSERT_TRUE(settings.SetAssignment("updateFeed=http://127.0.0.1:1/feed?a=b", error));
    ASSERT_TRUE(settings.SetAssignment("interpreter=", error));
    // A later assignment to the same name replaces the earlier empty one.
    ASSERT_TRUE(settings.SetAssignment("interpreter=/usr/bin/python3", error));
    auto bundle = Bundle::Open(folder.path().string(), settings, error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->Setting("updateFeed"), "http://127.0.0.1:1/feed?a=b");
    // The override wins over both Info.json and the fallback, while names that are not overridden
    // still come from Info.json.
    EXPECT_EQ(bundle->Setting("interpreter", "/usr/bin/python"), "/usr/bin/python3");
    EXPECT_EQ(bundle->Setting("CFBundleVersion"), "2.3.1");
}

TEST(Bundle, SettingAssignmentsNeedANameAndAnEqualsSign)
{
    // Each text is refused, either for a missing equals sign or for an empty name, and each error
    // mentions the NAME=VALUE form.
    for (const char* bad : {"interpreter", "=value", ""}) {
        Settings settings({{"interpreter", settings::SettingKind::Text}});
        std::string error;
        EXPECT_FALSE(settings.SetAssignment(bad, error)) << bad;
        EXPECT_NE(error.find("NAME=VALUE"), std::string::npos);
    }
}

TEST(Bundle, RefusesFoldersThatAreNoBundle)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"no folder", [](const fs::path& d) { fs::remove_all(d); }, "no bundle folder"},
        {"no resources", [](const fs::path& d) { fs::remove_all(d / "Resources"); }, "no Resources folder"},
        {"no information file", [](const fs::path& d) { fs::remove(d / "Info.json"); }, "cannot read"},
        {"information not an object", [](const fs::path& d) { Write(d / "Info.json", "[1]"); }, "not a JSON object"},
        {"broken strings", [](const fs::path& d) { Write(d / "Resources" / "strings.json", "{"); },
         "not a JSON object"},
    };
    // Each case gets a fresh folder and a fresh bundle, so exactly one fault is present at a time.
    for (const Case& c : cases) {
        CTempFolder folder;
        const fs::path dir = folder.path() / "App";
        MakeBundle(dir);
        c.damage(dir);
        std::string error;
        EXPECT_FALSE(Bundle::Open(dir.string(), Settings(), error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Bundle, MissingStringsTableGivesEmptyTexts)
{
    CTempFolder folder;
    MakeBundle(folder.path());
    // A missing strings table is not an error; only a malformed one is.
    fs::remove(folder.path() / "Resources" / "strings.json");
    std::string error;
    auto bundle = Bundle::Open(folder.path().string(), Settings(), error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->LocalizedString("Menu_Quit"), "");
}

TEST(Bundle, NamedTablesLieBesideTheStringsTable)
{
    CTempFolder folder;
    MakeBundle(folder.path());
    // A file named Name.strings.json in Resources becomes the table "Name".
    Write(folder.path() / "Resources" / "Information.strings.json", R"({"NoCardsFound": "none"})");
    std::string error;
    auto bundle = Bundle::Open(folder.path().string(), Settings(), error);
    ASSERT_TRUE(bundle) << error;
    // Lookups never fall through between tables: a key is found only in the table it is in.
    EXPECT_EQ(bundle->LocalizedString("NoCardsFound", "Information"), "none");
    EXPECT_EQ(bundle->LocalizedString("Menu_Quit", "Information"), "");
    EXPECT_EQ(bundle->LocalizedString("NoCardsFound", "Other"), "");
    EXPECT_EQ(bundle->LocalizedString("NoCardsFound"), "");

    Write(folder.path() / "Resources" / "Broken.strings.json", "{");
    // One broken named table makes the whole Open fail, and the error names that file.
    EXPECT_FALSE(Bundle::Open(folder.path().string(), Settings(), error));
    EXPECT_NE(error.find("Broken.strings.json"), std::string::npos) << error;
}

TEST(SystemVersion, ParsesOneToThreeNumbers)
{
    struct Case {
        const char* text;
        bool valid;
        int major, minor, bugfix;
    };
    // From one to three dot-separated numbers are accepted, with missing parts read as zero. Empty
    // parts, a fourth part, non-digits, a trailing dot and a leading space are refused, and so is
    // an over-long first number.
    const Case cases[] = {
        {"10.5.8", true, 10, 5, 8}, {"11.0", true, 11, 0, 0}, {"14", true, 14, 0, 0},
        {"10.4.11", true, 10, 4, 11}, {"", false, 0, 0, 0}, {"10..1", false, 0, 0, 0}, {"10.5.8.1", false, 0, 0, 0},
        {"10.5.x", false, 0, 0, 0}, {"1234567.0", false, 0, 0, 0}, {"10.5.", false, 0, 0, 0}, {" 10.5", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = cocoa::ParseVersionTriple(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(parsed->major, c.major) << c.text;
        EXPECT_EQ(parsed->minor, c.minor) << c.text;
        EXPECT_EQ(parsed->bugfix, c.bugfix) << c.text;
    }
    // Versions compare part by part from major down, so 11.0.0 is not less than 10.5.8.
    EXPECT_TRUE(*cocoa::ParseVersionTriple("10.5.7") < *cocoa::ParseVersionTriple("10.5.8"));
    EXPECT_FALSE(*cocoa::ParseVersionTriple("11.0.0") < *cocoa::ParseVersionTriple("10.5.8"));
    EXPECT_TRUE(cocoa::ParseVersionTriple(cocoa::kDefaultSystemVersion));
}
