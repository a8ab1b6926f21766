/*
 * Checks CErrorStreamRedirect, which sends standard error to a file: writes through stdio,
 * iostream and the raw descriptor all land there, a nested redirect gives the stream back to the
 * outer file when it ends, a file that cannot be opened leaves the stream as it was, and an
 * earlier log is truncated unless Append is asked.
 */
#include "ErrorStreamRedirect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "TempFolder.h"

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The raw write reaches the file only if descriptor 2 itself points there, not just a library
// stream.
void WriteEveryWay(const char* word)
{
    std::fprintf(stderr, "%s-stdio\n", word);
    std::cerr << word << "-stream\n";
    const std::string raw = std::string(word) + "-raw\n";
    EXPECT_EQ(::write(STDERR_FILENO, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
}

TEST(ErrorStreamRedirect, CatchesEveryWriterAndGivesTheStreamBack)
{
    CTempFolder folder;
    const std::string outer = folder.Path("outer.txt"), inner = folder.Path("inner.txt");
    {
        CErrorStreamRedirect outerLog;
        ASSERT_TRUE(outerLog.Open(outer));
        {
            CErrorStreamRedirect innerLog;
            ASSERT_TRUE(innerLog.Open(inner));
            WriteEveryWay("in");
        }
        // The inner log went away on leaving its scope: back to the outer file.
        WriteEveryWay("out");
        EXPECT_TRUE(outerLog.IsRedirected());
    }
    EXPECT_EQ(Contents(inner), "in-stdio\nin-stream\nin-raw\n");
    EXPECT_EQ(Contents(outer), "out-stdio\nout-stream\nout-raw\n");
}

TEST(ErrorStreamRedirect, AFileThatCannotBeOpenedLeavesTheStreamAlone)
{
    CTempFolder folder;
    const std::string outer = folder.Path("outer.txt");
    CErrorStreamRedirect outerLog;
    ASSERT_TRUE(outerLog.Open(outer));
    {
        CErrorStreamRedirect broken;
        // Its folder does not exist, so Open fails and the outer file keeps receiving.
        EXPECT_FALSE(broken.Open(folder.Path("missing/log.txt")));
        EXPECT_FALSE(broken.IsRedirected());
        WriteEveryWay("still");
    }
    // Restore ends the redirect before the object goes away.
    outerLog.Restore();
    EXPECT_FALSE(outerLog.IsRedirected());
    EXPECT_EQ(Contents(outer), "still-stdio\nstill-stream\nstill-raw\n");
}

TEST(ErrorStreamRedirect, TruncatesAnEarlierLog)
{
    CTempFolder folder;
    const std::string path = folder.Path("log.txt");
    std::ofstream(path) << "an earlier run's long log\n";
    {
        CErrorStreamRedirect log;
        ASSERT_TRUE(log.Open(path));
        std::fprintf(stderr, "new\n");
    }
    EXPECT_EQ(Contents(path), "new\n");
}

TEST(ErrorStreamRedirect, AppendsToAnEarlierLogWhenAsked)
{
    CTempFolder folder;
    const std::string path = folder.Path("log.txt");
    std::ofstream(path) << "new\n";
    // Each pass opens in Append mode, so both words follow the text already there.
    for (const char* word : {"second\n", "third\n"}) {
        CErrorStreamRedirect log;
        ASSERT_TRUE(log.Open(path, CErrorStreamRedirect::Mode::Append));
        std::fprintf(stderr, "%s", word);
    }
    EXPECT_EQ(Contents(path), "new\nsecond\nthird\n");
}

}  // namespace
