/*
 * Tests the helpers behind the command line: naming the stitched picture, the byte order intSort
 * gives, the prefix taken from a file name, option parsing, picking scans from given paths, and
 * the usage text. StitchedPictureName sorts the chosen paths whole and takes the name prefixes of
 * the first and last. It puts "Stitch<first>-<last>.jpg" in the folder of the path given first.
 * Parse supplies the program name as argv[0], so each case lists only options and scans.
 */
#include "PanorellArguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PanorellAppDelegate.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* what;
    std::vector<std::string> chosen;
    const char* picture;
};

TEST(StitchedPictureName, TakesTheFolderOfTheFirstChoiceAndTheEndsOfTheSortedNames)
{
    // In "several dots" the prefix stops at the first dot, so left.part.one.jpg gives left. The
    // extension is always written ".jpg", even for .JPG scans. In "upper case first", 'B' sorts
    // before 'a' and 'b' as bytes, giving StitchB-b.
    const NameCase cases[] = {
        {"any order", {"/s/b.jpg", "/s/c.jpg", "/s/a.jpg"}, "/s/Stitcha-c.jpg"},
        {"card names", {"/Volumes/CARD/DCIM/100_SCAN/IMG_0005.JPG", "/Volumes/CARD/DCIM/100_SCAN/IMG_0001.JPG"},
         "/Volumes/CARD/DCIM/100_SCAN/StitchIMG_0001-IMG_0005.jpg"},
        {"several dots", {"/s/left.part.one.jpg", "/s/right.v2.JPG"}, "/s/Stitchleft-right.jpg"},
        // Sorted by whole path: the folder decides first; the picture goes beside
        // the scan given first.
        {"two folders", {"/z/a.jpg", "/b/z.jpg"}, "/z/Stitchz-a.jpg"},
        {"upper case first", {"/s/b.jpg", "/s/B.jpg", "/s/a.jpg"}, "/s/StitchB-b.jpg"},
        {"non-ASCII", {"/s/\xc3\xa9t\xc3\xa9.jpg", "/s/\xe6\x9d\xb1\xe4\xba\xac.jpg", "/s/zoo.jpg"},
         "/s/Stitchzoo-\xe6\x9d\xb1\xe4\xba\xac.jpg"},
        {"no dot in the folder name only", {"/a.b/x.jpg", "/a.b/y.jpg"}, "/a.b/Stitchx-y.jpg"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(StitchedPictureName(c.chosen), c.picture) << c.what;
}

TEST(IntSort, ComparesBytesWithCaseCounting)
{
    // Only the sign matters. Digits compare as characters, so "scan_10" sorts before "scan_9"
    // because '1' is below '9'.
    EXPECT_LT(intSort("B.jpg", "a.jpg", nullptr), 0);
    EXPECT_GT(intSort("scan_10.jpg", "scan_09.jpg", nullptr), 0);
    EXPECT_LT(intSort("scan_10.jpg", "scan_9.jpg", nullptr), 0) << "no number order";
    EXPECT_EQ(intSort("same", "same", nullptr), 0);
    EXPECT_LT(intSort("z", "\xc3\xa9", nullptr), 0) << "bytes of UTF-8 above ASCII";
    // The prefix ends at the first dot, so a name that begins with a dot has an empty prefix, and
    // a name with no dot is kept whole.
    EXPECT_EQ(PanorellAppDelegate::prefixFromFilePath("IMG_0001.JPG"), "IMG_0001");
    EXPECT_EQ(PanorellAppDelegate::prefixFromFilePath("no_dot"), "no_dot");
    EXPECT_EQ(PanorellAppDelegate::prefixFromFilePath(".hidden.jpg"), "");
}

// args is taken by value, so inserting the program name leaves the caller's list as it was.
bool Parse(std::vector<const char*> args, PanorellRequest& request, std::string& error)
{
    args.insert(args.begin(), "panorell");
    return ParsePanorellArguments(static_cast<int>(args.size()), args.data(), request, error);
}

TEST(PanorellArguments, ReadsTheOptionsAndKeepsTheScansInOrder)
{
    PanorellRequest request;
    std::string error;
    // "--" ends the options, so "--odd.jpg" after it is a scan. It is kept in the given order
    // after "b.jpg", which came before the later options.
    ASSERT_TRUE(Parse({"--no", "b.jpg", "--overwrite", "--set", "opener=/bin/true", "--open", "--verbose", "--",
                       "--odd.jpg"},
                      request, error))
        << error;
    EXPECT_EQ(request.answerAll, "No");
    EXPECT_TRUE(request.overwrite);
    EXPECT_TRUE(request.open);
    EXPECT_TRUE(request.verbose);
    EXPECT_EQ(request.settings.Find("opener").value_or(""), "/bin/true");
    EXPECT_EQ(request.scans, (std::vector<std::string>{"b.jpg", "--odd.jpg"}));

    const struct {
        std::vector<const char*> args;
        const char* error;
    } refused[] = {
        {{"--yes", "--no"}, "--yes and --no contradict each other"},
        {{"--set"}, "--set needs NAME=VALUE"},
        {{"--set", "novalue"}, ""},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(Parse(r.args, request, error)) << r.args.front();
        // An empty error text leaves that case's message unchecked; only its refusal is tested.
        if (*r.error) {
            EXPECT_EQ(error, r.error);
        }
    }
    // Repeating the same answer is accepted, unlike --yes with --no.
    EXPECT_TRUE(Parse({"--yes", "--yes", "--help"}, request, error));
    EXPECT_TRUE(request.help);
}

TEST(PickScans, AllowsWhatThePickerOffers)
{
    CTempFolder folder;
    // Creates one name per extension spelling, so both accepted spellings and the refused ones
    // exist. folder.jpg is a directory despite its name.
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.Jpg", "e.png"})
        std::ofstream(folder.Path(name)) << "x";
    fs::create_directory(folder.Path("folder.jpg"));
    const std::string a = folder.Path("a.jpg"), b = folder.Path("b.JPG");

    std::vector<std::string> picked;
    std::string error;
    // "sub/../a.jpg" is picked as a's own path even though sub does not exist, and the given
    // order, b then a, is kept.
    ASSERT_TRUE(PickScans({b, folder.Path("sub/../a.jpg")}, picked, error)) << error;
    EXPECT_EQ(picked, (std::vector<std::string>{b, a}));

    const struct {
        std::vector<std::string> given;
        std::string error;
    } refused[] = {
        {{a}, "give at least two scans"},
        {{}, "give at least two scans"},
        {{a, folder.Path("missing.jpg")}, folder.Path("missing.jpg") + ": no such file"},
        {{a, folder.Path("folder.jpg")}, folder.Path("folder.jpg") + ": not a file"},
        {{a, folder.Path("c.jpeg")}, folder.Path("c.jpeg") + ": not a .jpg or .JPG scan"},
        {{a, folder.Path("d.Jpg")}, folder.Path("d.Jpg") + ": not a .jpg or .JPG scan"},
        {{a, folder.Path("e.png")}, folder.Path("e.png") + ": not a .jpg or .JPG scan"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(PickScans(r.given, picked, error));
        EXPECT_EQ(error, r.error);
    }
}

TEST(PanorellUsage, NamesTheCardsScanFolderWhenThereIsOne)
{
    // With no card folder, the usage leaves out the scanner card sentence; with one, it names the
    // folder on a line of its own.
    EXPECT_EQ(PanorellUsage("").find("scanner card"), std::string::npos);
    const std::string usage = PanorellUsage("/media/me/CARD/DCIM/100_SCAN");
    EXPECT_EQ(usage.rfind("Usage: panorell", 0), 0u);
    EXPECT_NE(usage.find("The scanner card's scans are in /media/me/CARD/DCIM/100_SCAN\n"), std::string::npos);
}

}  // namespace
