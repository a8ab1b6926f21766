/*
 * Tests Settings, built from a list of known names, each with a SettingKind. SetAssignment splits
 * NAME=VALUE at the first "=". It matches the name exactly, refuses an unknown one with the known
 * names listed, and checks the value against the name's kind. A refused assignment sets an error
 * and leaves any earlier value in place.
 */
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

using settings::SettingKind;

TEST(Settings, OnlyTheNamesAProgramKnowsAreTaken)
{
    const std::vector<settings::SettingSpec> media = {{"mountTable", SettingKind::Text},
                                                      {"mediaRoot", SettingKind::Text}};
    const std::vector<settings::SettingSpec> graph = {{"facebookGraphBase", SettingKind::WebAddress}};
    const std::vector<settings::SettingSpec> opener = {{"opener", SettingKind::Text}};
    const struct {
        std::vector<settings::SettingSpec> known;
        const char* assignment;
        bool taken;
        const char* error;
    } cases[] = {
        {media, "mountTable=/tmp/table", true, ""},
        {graph, "facebookGraphBase=http://127.0.0.1:1/a=b", true, ""},
        {graph, "facebookGraphBase=", true, ""},
        {media, "mountTabel=/tmp/table", false, "unknown setting \"mountTabel\" (known: mediaRoot, mountTable)"},
        {graph, "facebookGrapBase=http://127.0.0.1:1", false,
         "unknown setting \"facebookGrapBase\" (known: facebookGraphBase)"},
        {opener, "Opener=/bin/true", false, "unknown setting \"Opener\" (known: opener)"},
        {opener, "opener =/bin/true", false, "unknown setting \"opener \" (known: opener)"},
        {{}, "opener=/bin/true", false, "unknown setting \"opener\" (this program takes none)"},
        {opener, "=x", false, "a setting is NAME=VALUE, not \"=x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        cocoa::Settings settings(c.known);
        std::string error;
        EXPECT_EQ(settings.SetAssignment(c.assignment, error), c.taken);
        EXPECT_EQ(error, c.error);
        const std::string assignment = c.assignment;
        // The name is taken up to the first "=". For "=x" that is empty, and Find must find
        // nothing.
        const std::string name = assignment.substr(0, assignment.find('='));
        EXPECT_EQ(settings.Find(name).has_value(), c.taken);
    }
}

TEST(Settings, AValueNotOfItsKindIsRefusedAndLeavesTheEarlierOne)
{
    const struct {
        SettingKind kind;
        const char* value;
        const char* error;
    } cases[] = {
        {SettingKind::Milliseconds, "2s", "timeout takes a whole number of milliseconds (0: no limit), not \"2s\""},
        {SettingKind::Seconds, "abc", "timeout takes a whole number of seconds from 1 to 86400, not \"abc\""},
        {SettingKind::WebAddress, "127.0.0.1:8443", "timeout takes an http:// or https:// address, not \"127.0.0.1:8443\""},
        {SettingKind::Version, "10.5.x", "timeout takes a version such as 10.5.8, not \"10.5.x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        cocoa::Settings settings({{"timeout", c.kind}});
        std::string error;
        // An empty value is stored first, so the test can show that a refused assignment leaves
        // the earlier value in place.
        settings.Set("timeout", "");
        EXPECT_FALSE(settings.SetAssignment(std::string("timeout=") + c.value, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(settings.Find("timeout"), std::optional<std::string>(""));
    }
}

}  // namespace
