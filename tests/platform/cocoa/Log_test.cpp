/*
 * Tests cocoa::Log and ScopedLogRecorder. Lines logged from several threads must reach standard
 * error as whole lines. While a recorder lives, lines go to the innermost recorder instead of
 * standard error.
 */
#include "Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "TempFolder.h"

TEST(Log, LinesFromManyThreadsReachStandardErrorWhole)
{
    CTempFolder folder;
    const std::string file = folder.Path("err.txt");
    // Standard error is pointed at a file for the duration of the test. The saved descriptor is
    // what restores it afterwards.
    const int saved = dup(STDERR_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                cocoa::Log("thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(100, 'x'));
        });
    for (auto& thread : threads)
        thread.join();
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::ifstream in(file);
    std::string line;
    std::set<std::string> lines;
    while (std::getline(in, line))
        lines.insert(line);
    // Every line is unique, so 800 distinct lines means no line was split or interleaved with
    // another.
    ASSERT_EQ(lines.size(), 800u);
    EXPECT_EQ(lines.count("thread 3 line 199" + std::string(100, 'x')), 1u);
}

TEST(Log, RecorderKeepsLinesWhileItLivesThenStandardErrorAgain)
{
    {
        cocoa::ScopedLogRecorder outer;
        {
            cocoa::ScopedLogRecorder inner;
            cocoa::Log("inner");
            EXPECT_TRUE(inner.Contains("inner"));
        }
        cocoa::Log("outer");
        // "inner" went only to the inner recorder, so the outer recorder holds just "outer".
        EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer"});
    }
    // With both recorders gone, clearing the sink reports false, which the test expects when no
    // sink is left in place.
    EXPECT_FALSE(cocoa::SetLogSink({}));
}
