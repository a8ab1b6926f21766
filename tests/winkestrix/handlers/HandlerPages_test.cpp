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
    EXPECT_EQ(LoadErrorPage("http://x.invalid/", "net::ERR_NAME_NOT_RESOLVED", -105),
              "<html><body><h2>Failed to load URL http://x.invalid/ with error net::ERR_NAME_NOT_RESOLVED (-105)."
              "</h2></body></html>");
    EXPECT_EQ(LoadErrorPage("http://x/?a=<script>&b=\"'", "<i>", -2),
              "<html><body><h2>Failed to load URL http://x/?a=&lt;script&gt;&amp;b=&quot;&#39; with error "
              "&lt;i&gt; (-2).</h2></body></html>");
}

TEST(HandlerPages, ConsoleRecordsEndWithTheSeparatorLine)
{
    EXPECT_EQ(ConsoleRecord("caf\xC3\xA9", "file:///a.html", 7),
              "Message: caf\xC3\xA9\r\nSource: file:///a.html\r\nLine: 7\r\n-----------------------\r\n");
}

class HomeFolder {
public:
    explicit HomeFolder(const std::string& home) : m_saved(std::getenv("HOME") ? std::getenv("HOME") : "")
    {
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
    const Case cases[] = {
        {"report.pdf", "report.pdf"},     {"../report.pdf", "report.pdf"},   {"a/b/c.txt", "c.txt"},
        {"..\\..\\evil.exe", "evil.exe"}, {"", "download"},                  {".", "download"},
        {"..", "download"},               {"dir/", "download"},              {"caf\xC3\xA9 1.jpg", "caf\xC3\xA9 1.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPathFor(c.suggested), documents + "/" + c.saved) << c.suggested;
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
    std::filesystem::create_symlink(documents + "/nowhere", documents + "/link.txt");
    struct Case {
        const char* suggested;
        const char* saved;
    };
    const Case cases[] = {
        {"report.pdf", "report (2).pdf"}, {"../notes", "notes (1)"},         {".profile", ".profile (1)"},
        {"archive.tar.gz", "archive.tar (1).gz"}, {"..", "download (1)"},    {"link.txt", "link (1).txt"},
        {"new.pdf", "new.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPathFor(c.suggested), documents + "/" + c.saved) << c.suggested;
}

TEST(HandlerPages, WithoutAHomeThereIsNoDownloadPath)
{
    CTempFolder home("home");
    const std::string file = home.Path("not-a-folder");
    std::ofstream(file) << "x";
    HomeFolder useIt(file);  // Documents cannot be made inside a file
    EXPECT_EQ(DownloadPathFor("report.pdf"), "");
}

TEST(HandlerPages, PageAddressesCompareWithoutQueryAndFragment)
{
    EXPECT_EQ(PageAddress("/opt/Morvel Kestrix/resource/html/index.html"),
              "file:///opt/Morvel%20Kestrix/resource/html/index.html");
    EXPECT_EQ(PageAddress("file:///opt/Morvel%20Kestrix/resource/html/index.html?x=1#top"),
              PageAddress("/opt/Morvel Kestrix/resource/html/index.html"));
    EXPECT_EQ(PageAddress("http://host/page#a?b"), "http://host/page");
    EXPECT_NE(PageAddress("http://host/page2"), PageAddress("http://host/page"));
}

TEST(ServiceTokens, FourServicesStartEmptyAndKeepTheirLastToken)
{
    const auto tokens = ServiceTokens();
    for (const char* service : {"Facebook", "Picasa", "Dropbox", "Evernote"}) {
        ASSERT_EQ(tokens.count(service), 1u) << service;
        EXPECT_EQ(tokens.at(service), "") << service;
    }
    SetServiceToken("Dropbox", "abc");
    SetServiceToken("Dropbox", "def");
    EXPECT_EQ(ServiceToken("Dropbox"), "def");
    EXPECT_EQ(ServiceToken("Facebook"), "");
    EXPECT_EQ(ServiceToken("Nobody"), "");
    SetServiceToken("Dropbox", "");
}

}  // namespace
