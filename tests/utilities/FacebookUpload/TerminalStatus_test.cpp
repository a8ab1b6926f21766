/*
 * Tests that TerminalStatus writes each shown item as one line to the given stream: a button as
 * its name, quoted title and state, progress as file and byte counts, and any other kind as
 * compact JSON.
 */
#include "TerminalStatus.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(TerminalStatus, ShowsEachThingAsOneLineThatCannotDriveTheTerminal)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TerminalStatus status(out);
    Json::Value button;
    button["button"] = "logoutButton";
    button["title"] = "Not \x1b[2JEve\n?";
    button["enabled"] = true;
    status.Show("button", button);
    Json::Value progress;
    progress["file"] = "a.png";
    progress["sent"] = Json::UInt64(5);
    progress["total"] = Json::UInt64(10);
    status.Show("progress", progress);
    Json::Value other;
    other["x"] = 1;
    status.Show("somethingElse", other);

    // The escape byte and the line break in the title each come out as '?', so the title can
    // neither clear the screen nor split the line.
    std::rewind(out);
    char buffer[512] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, got), "logoutButton: \"Not ?[2JEve??\" (enabled)\n"
                                        "a.png: 5 of 10 bytes\n"
                                        "somethingElse: {\"x\":1}\n");
}

}  // namespace
