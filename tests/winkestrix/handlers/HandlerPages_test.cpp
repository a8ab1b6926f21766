/*
 * Checks the handler helpers that build error pages, console records, download paths, page
 * addresses and service tokens. The download tests point HOME at a temporary folder through
 * HomeFolder, so each run works in a fresh Documents folder. There DownloadTargetFor is seen to
 * create the folder, pick a free name and reserve it with an empty file. Most checks compare exact
 * strings. The token test puts back the one token it changes, because the token table persists
 * across tests.
 */
#include "HandlerPages.h"
#include "OAuthService.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace winkestrix;

namespace {

TEST(HandlerPages, TheLoadErrorPageEscapesWhatTheAddressAndTheErrorBring)
{
    // The numeric code is printed in parentheses after the error text.
    EXPECT_EQ(LoadErrorPage("http://x.invalid/", "net::ERR_NAME_NOT_RESOLVED", -105),
              "<html><body><h2>Failed to load URL http://x.invalid/ with error net::ERR_NAME_NOT_RESOLVED (-105)."
              "</h2></body></html>");
    // The characters <, >, &, the double quote and the single quote all become entities, in the
    // address and in the error text alike.
    EXPECT_EQ(LoadErrorPage("http://x/?a=<script>&b=\"'", "<i>", -2),
              "<html><body><h2>Failed to load URL http://x/?a=&lt;script&gt;&amp;b=&quot;&#39; with error "
              "&lt;i&gt; (-2).</h2></body></html>");
}

TEST(HandlerPages, ConsoleRecordsEndWithTheSeparatorLine)
{
    // Text bytes pass through unchanged. Each field ends in CR LF, and the last line is the dashed
    // separator.
    EXPECT_EQ(ConsoleRecord("caf\xC3\xA9", "file:///a.html", 7),
              "Message: caf\xC3\xA9\r\nSource: file:///a.html\r\nLine: 7\r\n-----------------------\r\n");
}

// Points HOME at a given folder for one scope and sets the saved value back when destroyed.
class HomeFolder {
public:
    explicit HomeFolder(const std::string& home) : m_saved(std::getenv("HOME") ? std::getenv("HOME") : "")
    {
        // The final 1 makes setenv overwrite any existing value.
        setenv("HOME", home.c_str(), 1);
    }
    ~HomeFolder() { setenv("HOME", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

TEST(HandlerPages, DownloadsGoIntoTheDocumentsFolderUnderTheLastComponent)
{
    CTempFolder home("home");
    HomeFolder useIt(home.path().string());
    const std::string documents = home.Path("Documents");
    struct Case {
        const char* suggested;
        const char* saved;
    };
    // Only the last path component is kept, with slash and backslash both taken as separators. A
    // name that is empty, a dot, a dot-dot, or ends in a separator falls back to download.
    const Case cases[] = {
        {"report.pdf", "report.pdf"},     {"../report.pdf", "report.pdf"},   {"a/b/c.txt", "c.txt"},
        {"..\\..\\evil.exe", "evil.exe"}, {"", "download"},                  {".", "download"},
        {"..", "download"},               {"dir/", "download"},              {"caf\xC3\xA9 1.jpg", "caf\xC3\xA9 1.jpg"},
    };
    for (const auto& c : cases) {
        const std::string path = DownloadTargetFor(c.suggested).path;
        EXPECT_EQ(path, documents + "/" + c.saved) << c.suggested;
        // The name is held by an empty file until the download replaces it.
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << c.suggested;
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << c.suggested;
        // Removing the placeholder stops the next case from seeing this one's file as a taken
        // name.
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(documents)) << "made when missing";
}

// A download never replaces a file: a taken name gets the first free number.
TEST(HandlerPages, ATakenNameGetsTheFirstFreeNumberBeforeItsExtension)
{
    CTempFolder home("home");
    HomeFolder useIt(home.path().string());
    const std::string documents = home.Path("Documents");
    std::filesystem::create_directories(documents);
    for (const char* taken : {"report.pdf", "report (1).pdf", "notes", ".profile", "archive.tar.gz", "download"})
        std::ofstream(documents + "/" + taken) << "kept";
    // A dangling symbolic link still occupies its name, so link.txt counts as taken.
    std::filesystem::create_symlink(documents + "/nowhere", documents + "/link.txt");
    struct Case {
        const char* suggested;
        const char* saved;
    };
    // The number goes before the last extension only. Because report (1) is also taken, report.pdf
    // becomes report (2).pdf. archive.tar.gz becomes archive.tar (1).gz. A leading-dot name like
    // .profile has no extension, so the number goes at its end.
    const Case cases[] = {
        {"report.pdf", "report (2).pdf"}, {"../notes", "notes (1)"},         {".profile", ".profile (1)"},
        {"archive.tar.gz", "archive.tar (1).gz"}, {"..", "download (1)"},    {"link.txt", "link (1).txt"},
        {"new.pdf", "new.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadTargetFor(c.suggested).path, documents + "/" + c.saved) << c.suggested;
}

// A name is bytes: a NUL in it is cleaned, not taken as its end; a name longer than a
// file name may be is cut before its extension, on a character's boundary, and says so.
TEST(HandlerPages, ADownloadNameIsCleanedOfNulAndCutToTheLongestFileName)
{
    CTempFolder home("home");
    HomeFolder useIt(home.path().string());
    const std::string documents = home.Path("Documents");
    std::filesystem::create_directories(documents);
    // x251 plus .pdf is 255 bytes, exactly the cap these cases imply.
    const std::string x251(251, 'x'), x255(255, 'x');
    std::string e130;  // 260 bytes of two-byte characters
    for (int i = 0; i < 130; ++i)
        e130 += "\xC3\xA9";
    // These names are taken so that the cleaned and cut names collide with them.
    for (const std::string& taken : {std::string("report"), x251 + ".pdf", std::string("nul_")})
        std::ofstream(documents + "/" + taken) << "kept";
    // Worked cap of 255 bytes: the taken 255-byte pdf name needs " (1)", four more bytes, so its
    // stem drops to 247 x's. With 296 y's, 251 are kept before .pdf. The 260 bytes of two-byte
    // characters keep 250, since keeping 251 would split a character. After "a.", a 300-byte
    // extension is cut at its end instead.
    const struct {
        std::string suggested;
        std::string saved;
        // Expected to be true only for the cases whose name had to be cut.
        bool shortened;
    } cases[] = {
        {std::string("report\0.pdf", 11), "report_.pdf", false},  // "report" is taken, "report_.pdf" is not
        {std::string("nul\0", 4), "nul_ (1)", false},
        {std::string("\0", 1), "_", false},
        {std::string("a/b\0/c.txt", 10), "c.txt", false},
        {x255, x255, false},
        {x251 + ".pdf", std::string(247, 'x') + " (1).pdf", true},
        {std::string(296, 'y') + ".pdf", std::string(251, 'y') + ".pdf", true},
        {std::string(300, 'z'), std::string(255, 'z'), true},
        {e130 + ".txt", e130.substr(0, 250) + ".txt", true},
        {"a." + std::string(300, 'e'), "a." + std::string(253, 'e'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        const DownloadTarget target = DownloadTargetFor(c.suggested);
        EXPECT_EQ(target.path, documents + "/" + c.saved);
        EXPECT_EQ(target.shortened, c.shortened);
        // In every case, the name after the folder and its slash stays within kLongestFileName.
        EXPECT_LE(target.path.size() - documents.size() - 1, kLongestFileName);
    }
    // ShownDownloadName replaces each NUL with an underscore in the same way.
    EXPECT_EQ(ShownDownloadName(std::string("a\0b\0", 4)), "a_b_");
}

// Every name a download could take is taken: it gives up rather than search on.
TEST(HandlerPages, WhenNoNumberIsFreeThereIsNoDownloadPath)
{
    CTempFolder home("home");
    HomeFolder useIt(home.path().string());
    const std::string documents = home.Path("Documents");
    std::filesystem::create_directories(documents);
    std::ofstream(documents + "/full.txt") << "kept";
    // Fills numbers 1 to 9999, so the search for a free number runs out and the path comes back
    // empty.
    for (int k = 1; k <= 9999; ++k)
        std::ofstream(documents + "/full (" + std::to_string(k) + ").txt") << "kept";
    EXPECT_EQ(DownloadTargetFor("full.txt").path, "");
    // Giving up affects only the name that collides; a different name is still placed.
    EXPECT_EQ(DownloadTargetFor("free.txt").path, documents + "/free.txt");
}

TEST(HandlerPages, WithoutAHomeThereIsNoDownloadPath)
{
    CTempFolder home("home");
    const std::string file = home.Path("not-a-folder");
    std::ofstream(file) << "x";
    HomeFolder useIt(file);  // Documents cannot be made inside a file
    // When Documents cannot be created, the path is empty.
    EXPECT_EQ(DownloadTargetFor("report.pdf").path, "");
}

TEST(HandlerPages, PageAddressesCompareWithoutQueryAndFragment)
{
    // A bare path becomes a file URL, with each space written as %20.
    EXPECT_EQ(PageAddress("/opt/Morvel Kestrix/resource/html/index.html"),
              "file:///opt/Morvel%20Kestrix/resource/html/index.html");
    // The query and fragment are dropped, so a file URL and its bare path compare equal.
    EXPECT_EQ(PageAddress("file:///opt/Morvel%20Kestrix/resource/html/index.html?x=1#top"),
              PageAddress("/opt/Morvel Kestrix/resource/html/index.html"));
    // The address is cut at whichever of # or ? comes first.
    EXPECT_EQ(PageAddress("http://host/page#a?b"), "http://host/page");
    EXPECT_NE(PageAddress("http://host/page2"), PageAddress("http://host/page"));
}

TEST(ServiceTokens, FourServicesStartEmptyAndKeepTheirLastToken)
{
    // The table holds one entry for each of the four services, all empty before any token is set.
    const auto tokens = ServiceTokens();
    for (const char* service : {"Facebook", "Picasa", "Dropbox", "Evernote"}) {
        ASSERT_EQ(tokens.count(service), 1u) << service;
        EXPECT_EQ(tokens.at(service), "") << service;
    }
    SetServiceToken("Dropbox", "abc");
    // A second set replaces the first, and an unknown service reads as empty.
    SetServiceToken("Dropbox", "def");
    EXPECT_EQ(ServiceToken("Dropbox"), "def");
    EXPECT_EQ(ServiceToken("Facebook"), "");
    EXPECT_EQ(ServiceToken("Nobody"), "");
    // The token table outlives this test, so the changed entry is emptied again.
    SetServiceToken("Dropbox", "");
}

}  // namespace
