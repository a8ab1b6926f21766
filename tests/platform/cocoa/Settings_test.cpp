#include "Settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Settings, OnlyTheNamesAProgramKnowsAreTaken)
{
    const struct {
        std::vector<std::string> known;
        const char* assignment;
        bool taken;
        const char* error;
    } cases[] = {
        {{"mountTable", "mediaRoot"}, "mountTable=/tmp/table", true, ""},
        {{"facebookGraphBase"}, "facebookGraphBase=http://127.0.0.1:1/a=b", true, ""},
        {{"facebookGraphBase"}, "facebookGraphBase=", true, ""},
        {{"mountTable", "mediaRoot"}, "mountTabel=/tmp/table", false,
         "unknown setting \"mountTabel\" (known: mediaRoot, mountTable)"},
        {{"facebookGraphBase"}, "facebookGrapBase=http://127.0.0.1:1", false,
         "unknown setting \"facebookGrapBase\" (known: facebookGraphBase)"},
        {{"opener"}, "Opener=/bin/true", false, "unknown setting \"Opener\" (known: opener)"},
        {{"opener"}, "opener =/bin/true", false, "unknown setting \"opener \" (known: opener)"},
        {{}, "opener=/bin/true", false, "unknown setting \"opener\" (this program takes none)"},
        {{"opener"}, "=x", false, "a setting is NAME=VALUE, not \"=x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        cocoa::Settings settings(c.known);
        std::string error;
        EXPECT_EQ(settings.SetAssignment(c.assignment, error), c.taken);
        EXPECT_EQ(error, c.error);
        const std::string assignment = c.assignment;
        const std::string name = assignment.substr(0, assignment.find('='));
        EXPECT_EQ(settings.Find(name).has_value(), c.taken);
    }
}

}  // namespace
