/*
 * Checks the settings readers: SettingValueProblem gives an empty string for a value it takes and,
 * for one it refuses, a message that opens with the setting's name and " takes ".
 * ReadMilliseconds, ReadSeconds, ReadWaitSeconds and ReadWholeNumber give the value read, or
 * nullopt. The tables pin each kind's range and the shapes of text it refuses, so a change to a
 * reader's rules shows up case by case.
 */
#include "SettingValue.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using settings::SettingKind;

// Milliseconds are taken up to 4294967295 and refused one above; Seconds from 1 to 86400;
// WaitSeconds from 0 to 86400, with digits on both sides of any point, so "86400.000" is taken but
// "86400.0001" is not; Version has at most three parts.
TEST(SettingValue, AValueIsTakenOnlyWhenItReadsWholeAsItsKind)
{
    const struct {
        SettingKind kind;
        const char* value;
        bool taken;
    } cases[] = {
        {SettingKind::Text, "2s and anything", true},
        {SettingKind::Milliseconds, "0", true},
        {SettingKind::Milliseconds, "2000", true},
        {SettingKind::Milliseconds, "4294967295", true},
        {SettingKind::Milliseconds, "4294967296", false},
        {SettingKind::Milliseconds, "2s", false},
        {SettingKind::Milliseconds, "abc", false},
        {SettingKind::Milliseconds, "-5", false},
        {SettingKind::Milliseconds, "+5", false},
        {SettingKind::Milliseconds, " 5", false},
        {SettingKind::Milliseconds, "5 ", false},
        {SettingKind::Milliseconds, "99999999999999999999999", false},
        {SettingKind::Seconds, "1", true},
        {SettingKind::Seconds, "86400", true},
        {SettingKind::Seconds, "0", false},
        {SettingKind::Seconds, "86401", false},
        {SettingKind::Seconds, "2s", false},
        {SettingKind::Seconds, "1.5", false},
        {SettingKind::WaitSeconds, "0", true},
        {SettingKind::WaitSeconds, "2.5", true},
        {SettingKind::WaitSeconds, "86400", true},
        {SettingKind::WaitSeconds, "86400.5", false},
        {SettingKind::WaitSeconds, "86400.0001", false},
        {SettingKind::WaitSeconds, "86400.000", true},
        {SettingKind::WaitSeconds, "2.", false},
        {SettingKind::WaitSeconds, ".5", false},
        {SettingKind::WaitSeconds, "1e3", false},
        {SettingKind::WaitSeconds, "nan", false},
        {SettingKind::WebAddress, "http://127.0.0.1:8001/", true},
        {SettingKind::WebAddress, "HTTPS://graph.example/a?b=c", true},
        {SettingKind::WebAddress, "http://127.0.0.1:1/feed?a=b", true},
        {SettingKind::WebAddress, "127.0.0.1:8443", false},
        {SettingKind::WebAddress, "ftp://example.org/", false},
        {SettingKind::WebAddress, "http://", false},
        {SettingKind::WebAddress, "http://host:port/", false},
        {SettingKind::WebAddress, "http://host:70000/", false},
        {SettingKind::WebAddress, "http://host/a b", false},
        {SettingKind::WebAddress, "http://host/a\nb", false},
        {SettingKind::WebAddress, "http://user@host/", false},
        {SettingKind::Host, "www.dropbox.com", true},
        {SettingKind::Host, "127.0.0.1:8443", true},
        {SettingKind::Host, "https://www.dropbox.com", false},
        {SettingKind::Host, "www.dropbox.com/", false},
        {SettingKind::Host, "www.dropbox.com:", false},
        {SettingKind::Host, "www.dropbox.com:0", false},
        {SettingKind::Host, ".dropbox.com", false},
        {SettingKind::Host, "www dropbox", false},
        {SettingKind::Version, "10.5.8", true},
        {SettingKind::Version, "11", true},
        {SettingKind::Version, "10.5.8.1", false},
        {SettingKind::Version, "10..8", false},
        {SettingKind::Version, "10.5.", false},
        {SettingKind::Version, "v10", false},
        {SettingKind::Version, "1234567.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The name passed in is the one the refusal message must open with.
        const std::string problem = settings::SettingValueProblem("some-setting", c.kind, c.value);
        EXPECT_EQ(problem.empty(), c.taken) << problem;
        if (!c.taken) {
            // rfind from position 0 only looks at the start, so this tests that the message begins
            // with "some-setting takes ".
            EXPECT_EQ(problem.rfind("some-setting takes ", 0), 0u) << problem;
        }
    }
}

// An empty value is never a problem, whatever its kind, not even for kinds whose nonempty values
// must be numbers or addresses.
TEST(SettingValue, AnEmptyValueOfAnyKindLeavesTheDefault)
{
    for (SettingKind kind : {SettingKind::Text, SettingKind::Milliseconds, SettingKind::Seconds,
                             SettingKind::WaitSeconds, SettingKind::WebAddress, SettingKind::Host,
                             SettingKind::Version})
        EXPECT_EQ(settings::SettingValueProblem("x", kind, ""), "");
}

TEST(SettingValue, TimesReadAsTheirWholeText)
{
    // These return the value read, not a message; an empty text gives nullopt here, though
    // SettingValueProblem accepts it.
    EXPECT_EQ(settings::ReadMilliseconds("2000"), std::optional<unsigned>(2000));
    EXPECT_EQ(settings::ReadMilliseconds("2s"), std::nullopt);
    EXPECT_EQ(settings::ReadMilliseconds(""), std::nullopt);
    EXPECT_EQ(settings::ReadSeconds("7"), std::optional<long>(7));
    EXPECT_EQ(settings::ReadSeconds("7x"), std::nullopt);
    EXPECT_EQ(settings::ReadWaitSeconds("2.5"), std::optional<std::chrono::milliseconds>(2500ms));
    // 0.0015 seconds is 1.5 ms and comes back as 1 ms: the half millisecond is dropped, not
    // rounded up.
    EXPECT_EQ(settings::ReadWaitSeconds("0.0015"), std::optional<std::chrono::milliseconds>(1ms));
    EXPECT_EQ(settings::ReadWaitSeconds("-1"), std::nullopt);
}

TEST(SettingValue, WholeNumbersKeepTheirBounds)
{
    // 18446744073709551615 is ~0ULL, the largest unsigned long long; one more is refused rather
    // than wrapping round.
    EXPECT_EQ(settings::ReadWholeNumber("18446744073709551615", 0, ~0ULL), std::optional<unsigned long long>(~0ULL));
    EXPECT_EQ(settings::ReadWholeNumber("18446744073709551616", 0, ~0ULL), std::nullopt);
    // Both bounds are inclusive: 3 below the minimum 4 and 10 above the maximum 9 are refused, and
    // 9 itself is taken.
    EXPECT_EQ(settings::ReadWholeNumber("3", 4, 9), std::nullopt);
    EXPECT_EQ(settings::ReadWholeNumber("10", 4, 9), std::nullopt);
    EXPECT_EQ(settings::ReadWholeNumber("9", 4, 9), std::optional<unsigned long long>(9));
}

}  // namespace
