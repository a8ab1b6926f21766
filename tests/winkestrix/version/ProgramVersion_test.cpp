/*
 * Checks how dotted version text becomes one signed 32-bit number and how two such numbers compare
 * as unsigned values. It also checks how the program's file version is read from its version
 * resource, the JSON replies that carry versions, and the query of the latest version through a
 * fake backend. The ProgramVersion fixture resets registered resources after each test, and the
 * LatestVersion fixture opens its channel on the first query only.
 */
#include "ProgramVersion.h"

#include "Resources.h"
#include "WinProcessPipe.h"

#include "fakebackend/FakeBackendFolder.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>

using namespace winkestrix;

namespace {

TEST(VersionNumber, WritesFourPiecesToTheirWidthsAndReadsThemAsA32BitNumber)
{
    // Each piece has a fixed width: the first is scaled by 100000000, the second by 1000000, the
    // third by 1000 and the fourth by 1, so "4.10.2" is 400000000 + 10000000 + 2000 = 410002000; a
    // sum past the int range clamps to its largest or smallest value.
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"4.1", 401000000},
        {"4.10.2", 410002000},
        {"10.0.0.1", 1000000001},
        {"4.1.0.1", 401000001},
        {"9999.0", 2147483647},      // 999900000000 is past the 32-bit range
        {"5.0.1000", 2147483647},    // a long piece is written whole
        {"", 0},
        {"4.1b", 41},                // reading stops at the first non-digit
        {"..4..1.", 401000000},      // empty pieces are dropped
        {"1.2.3.4.5", 102003004},    // a fifth piece is ignored
        {"-1", -100000000},
        {"-99999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
}

TEST(VersionNumber, ANewerVersionIsALargerUnsignedNumber)
{
    const struct {
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        {"4.1.0.1", "4.1", true},
        {"4.1", "4.1", false},
        {"3.9.9.9", "4.1", false},
        {"5.0.1000", "21.47.483.646", true},
        {"5.0.1000", "99.99.999.999", false},  // both clamp to the same number
        {"4.1", "", true},
        {"", "4.1", false},
        {"-1", "4.1", true},  // a negative number compares as a large unsigned one
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.latest, c.current), c.newer) << c.latest << " against " << c.current;
}

class ProgramVersion : public ::testing::Test {
protected:
    ~ProgramVersion() override { win32::ResetResources(); }
};

TEST_F(ProgramVersion, NamesTheThirdAndFourthNumbersOnlyWhenTheyAreNotZero)
{
    const struct {
        win32::WORD a, b, c, d;
        const char* text;
    } cases[] = {
        {4, 1, 0, 0, "4.1"}, {4, 1, 2, 0, "4.1.2"}, {4, 1, 0, 3, "4.1.3"}, {4, 1, 2, 3, "4.1.2.3"},
        {0, 0, 0, 0, "0.0"}, {65535, 7, 0, 65535, "65535.7.65535"},
    };
    for (const auto& c : cases) {
        win32::VS_FIXEDFILEINFO info;
        // The first two numbers share the high double word and the other two the low one, 16 bits
        // each, so 4, 1, 0, 3 gives 0x00040001 and 0x00000003.
        info.dwFileVersionMS = static_cast<win32::DWORD>(c.a) << 16 | c.b;
        info.dwFileVersionLS = static_cast<win32::DWORD>(c.c) << 16 | c.d;
        // A product version of 9.0 would show in the text if it were read in place of the file
        // version.
        info.dwProductVersionMS = 9u << 16;  // only the file version counts
        win32::RegisterVersionResource(info);
        std::string text = "before";
        EXPECT_TRUE(GetProgramVersion(text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ProgramVersion, WithoutAVersionResourceTheTextStaysAsItWas)
{
    win32::ResetResources();
    std::string text = "9999.0";
    EXPECT_FALSE(GetProgramVersion(text));
    EXPECT_EQ(text, "9999.0");
}

TEST(VersionReply, IsTheSpacedTextWithEachVersionAsAJsonString)
{
    EXPECT_EQ(VersionReply("4.1"), R"({ "status" : "ok", "current" : "4.1" })");
    EXPECT_EQ(VersionReply("4.1", "4.1.0.1"), R"({ "status" : "ok", "current" : "4.1", "version" : "4.1.0.1" })");
    EXPECT_EQ(FailedVersionReply("4.1"), R"({ "status" : "error", "current" : "4.1" })");

    // Holds a quote, a comma, a second "status" member, a backslash and a line end; parsing the
    // reply back proves each is escaped, since the status stays "ok" and the version comes back
    // whole.
    const std::string odd = "5\" , \"status\" : \"x\\\n";
    Json::Value parsed;
    std::istringstream text(VersionReply("", odd));
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &parsed, &errors)) << errors;
    EXPECT_EQ(parsed["status"].asString(), "ok");
    EXPECT_EQ(parsed["current"].asString(), "");
    EXPECT_EQ(parsed["version"].asString(), odd);
}

class LatestVersion : public ::testing::Test {
protected:
    // m_folder is declared before m_channel and so is built first, which gives the channel the
    // fake backend's program folder.
    LatestVersion() : m_channel(m_folder.program_folder()) {}

    // The text afterwards; checked: whether the check was made.
    std::string Query(std::string latest, bool* checked = nullptr)
    {
        // The channel opens on the first Query only, after any set_reply or set_modes call the
        // test makes, and stays open for later queries in the same test.
        if (!m_opened) {
            EXPECT_EQ(m_channel.open(), 0);
            m_opened = true;
        }
        const bool made = QueryLatestVersion(&m_channel, latest);
        if (checked)
            *checked = made;
        return latest;
    }
    bool m_opened = false;

    FakeBackendFolder m_folder{FakeLayout::Win};
    WinProcessPipe m_channel;
};

TEST_F(LatestVersion, TakesTheBackendsVersionWhenItAnswersOk)
{
    bool checked = false;
    EXPECT_EQ(Query("", &checked), "9.9.9");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(m_folder.wait_for_requests("latest_version\n"));
}

TEST_F(LatestVersion, LeavesTheTextWhenTheAnswerIsNoUsableVersion)
{
    // A status other than ok, a missing version, a missing status and text that is not JSON each
    // leave the text alone; checked starts true so that a false proves it was written.
    for (const char* reply : {R"({"status":"error","version":"7.0"})", R"({"status":"ok"})", R"({"version":"7.0"})",
                              "not json"}) {
        m_folder.set_reply("latest_version", reply);
        bool checked = true;
        EXPECT_EQ(Query("unchanged", &checked), "unchanged") << reply;
        EXPECT_FALSE(checked) << reply;
    }
}

TEST_F(LatestVersion, LeavesTheTextWithoutABackend)
{
    std::string latest = "unchanged";
    EXPECT_FALSE(QueryLatestVersion(nullptr, latest));
    EXPECT_EQ(latest, "unchanged");
    m_folder.set_modes("exit-before-reply");
    bool checked = true;
    EXPECT_EQ(Query("unchanged", &checked), "unchanged");
    EXPECT_FALSE(checked);
}

}  // namespace
