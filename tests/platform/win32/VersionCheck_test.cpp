/*
 * Tests the version check, which takes the running version from MORVEL_WINDOWS_VERSION when that
 * reads as a version, and otherwise from a default whose major number is at least 6.
 * IsXpSp3OrLater sets at-least conditions on four fields; the cases show them compared in the
 * order major, minor, service pack major, service pack minor, with the first unequal field
 * deciding. ReadWindowsVersion's syntax and WindowsVersionProblem's message are checked directly,
 * and the fixture unsets the variable after every test.
 */
#include "LastError.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace win32;

namespace {

// The start-up test of the Windows main program: XP (5.1) with service pack 3.
bool IsXpSp3OrLater()
{
    OSVERSIONINFOEXW wanted;
    wanted.dwMajorVersion = 5;
    wanted.dwMinorVersion = 1;
    wanted.wServicePackMajor = 3;
    wanted.wServicePackMinor = 0;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMINOR, VER_GREATER_EQUAL);
    // 0x33 is the type mask joining the Win32 bits for the minor, major and both service-pack
    // fields whose conditions were set above.
    return VerifyVersionInfoW(&wanted, 0x33, conditions) != FALSE;
}

class VersionCheckTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("MORVEL_WINDOWS_VERSION"); }
};

TEST_F(VersionCheckTest, MajorThenMinorThenServicePackDecide)
{
    struct Case {
        const char* running;
        bool passes;
    };
    const Case cases[] = {
        {"5.1.2.0", false}, {"5.0.4.0", false}, {"4.9.9.9", false}, {"5.1.3.0", true},
        {"5.1.3.1", true},  {"5.2.0.0", true},  {"6.0.0.0", true},  {"10.0.0.0", true},
    };
    for (const auto& c : cases) {
        setenv("MORVEL_WINDOWS_VERSION", c.running, 1);
        EXPECT_EQ(IsXpSp3OrLater(), c.passes) << c.running;
        if (!c.passes) {
            // A failed check also sets ERROR_OLD_WIN_VERSION.
            EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
        }
    }
}

TEST_F(VersionCheckTest, WithoutOrWithABadSettingACurrentVersionRuns)
{
    unsetenv("MORVEL_WINDOWS_VERSION");
    EXPECT_TRUE(IsXpSp3OrLater());
    EXPECT_GE(RunningWindowsVersion().major, 6u);
    // Settings that don't read, the empty one among them, are ignored and the default version is
    // used, so the check passes.
    for (const char* bad : {"", "five.one", "5..1", "5.1.x"}) {
        setenv("MORVEL_WINDOWS_VERSION", bad, 1);
        EXPECT_TRUE(IsXpSp3OrLater()) << bad;
    }
    setenv("MORVEL_WINDOWS_VERSION", "5.1", 1);
    EXPECT_FALSE(IsXpSp3OrLater()) << "missing parts count as 0";
}

TEST_F(VersionCheckTest, AVersionReadsOnlyWholeAndEachNumberWithinItsField)
{
    struct Case {
        const char* text;
        bool reads;
        WindowsVersion version;  // when it reads
    };
    // Major and minor must fit 32 bits and the service-pack fields 16 bits. Each part is plain
    // decimal digits, leading zeros allowed, with no sign, hex prefix, space, empty part or fifth
    // part.
    const Case cases[] = {
        {"5", true, {5, 0, 0, 0}},
        {"5.1", true, {5, 1, 0, 0}},
        {"5.1.2", true, {5, 1, 2, 0}},
        {"5.1.3.1", true, {5, 1, 3, 1}},
        {"007.01.03.00", true, {7, 1, 3, 0}},
        {"4294967295.4294967295.65535.65535", true, {4294967295u, 4294967295u, 65535, 65535}},
        {"", false, {}},
        {"-1", false, {}},
        {"+5", false, {}},
        {"0x5", false, {}},
        {"99999999999999999999", false, {}},
        {"4294967296", false, {}},
        {"5.4294967296", false, {}},
        {"5.1.65536", false, {}},
        {"5.1.3.65536", false, {}},
        {"5.1.2 ", false, {}},
        {" 5.1.2", false, {}},
        {"5.1.2x", false, {}},
        {"5,1", false, {}},
        {"5..1", false, {}},
        {".5", false, {}},
        {"5.1.", false, {}},
        {"5.1.3.0.0", false, {}},
        {"5.1.3.0.", false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<WindowsVersion> read = ReadWindowsVersion(c.text);
        ASSERT_EQ(read.has_value(), c.reads) << '"' << c.text << '"';
        if (!read)
            continue;
        EXPECT_EQ(read->major, c.version.major) << c.text;
        EXPECT_EQ(read->minor, c.version.minor) << c.text;
        EXPECT_EQ(read->servicePackMajor, c.version.servicePackMajor) << c.text;
        EXPECT_EQ(read->servicePackMinor, c.version.servicePackMinor) << c.text;
    }
}

TEST_F(VersionCheckTest, AVariableThatDoesNotReadIsAProblemNamingItAndItsValue)
{
    unsetenv("MORVEL_WINDOWS_VERSION");
    // An unset variable is no problem, and neither is an empty one, which falls back to the
    // default just as an unset one does.
    EXPECT_EQ(WindowsVersionProblem(), "");
    for (const char* taken : {"", "5.1.2", "10.0.0.0"}) {
        setenv("MORVEL_WINDOWS_VERSION", taken, 1);
        EXPECT_EQ(WindowsVersionProblem(), "") << taken;
    }
    // The trailing space makes the value unreadable, and the message quotes the value exactly,
    // space included.
    setenv("MORVEL_WINDOWS_VERSION", "5.1.2 ", 1);
    EXPECT_EQ(WindowsVersionProblem(), "MORVEL_WINDOWS_VERSION takes a Windows version of one to four numbers joined "
                                       "by dots such as 5.1.3.0, not \"5.1.2 \"");
}

TEST_F(VersionCheckTest, ConditionsOtherThanAtLeastAreHonoured)
{
    setenv("MORVEL_WINDOWS_VERSION", "6.1.1.0", 1);
    OSVERSIONINFOEXW wanted;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 1;
    // One condition is set for both fields; the running 6.1 equals the wanted 6.1, so equal holds
    // and less fails.
    const ULONGLONG equal = VerSetConditionMask(0, VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, equal));
    const ULONGLONG less = VerSetConditionMask(0, VER_MAJORVERSION | VER_MINORVERSION, VER_LESS);
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, less));
    // Against 7.1, the running major 6 < 7 decides, so less holds.
    wanted.dwMajorVersion = 7;
    EXPECT_TRUE(VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, less));
}

}  // namespace
