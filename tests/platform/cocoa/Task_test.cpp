/*
 * Tests RunTask, which runs an argument vector under a time limit and returns a TaskResult. The
 * result gives how the program ended (exited, signalled, not started or timed out), a status and a
 * Describe text. A normal exit puts the exit code in status, a signal puts the signal number
 * there, and a failed start puts the errno value there. Arguments reach the program unchanged,
 * with no shell interpretation. The child starts with SIGPIPE and SIGXFSZ at their defaults, even
 * while termination signals are held.
 */
#include "Task.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "BlockedSignals.h"
#include "TempFolder.h"

using cocoa::RunTask;
using cocoa::TaskResult;
using namespace std::chrono_literals;

TEST(Task, TellsHowTheProgramEnded)
{
    CTempFolder folder;
    const struct {
        std::vector<std::string> argv;
        TaskResult::End end;
        int status;
        const char* described;
    } cases[] = {
        {{"true"}, TaskResult::End::Exited, 0, "exited with status 0"},
        {{"sh", "-c", "exit 3"}, TaskResult::End::Exited, 3, "exited with status 3"},
        {{"sh", "-c", "kill -9 $$"}, TaskResult::End::Signalled, 9, "ended by signal 9"},
        {{folder.Path("missing")}, TaskResult::End::NotStarted, ENOENT, "could not start: No such file or directory"},
        {{folder.path().string()}, TaskResult::End::NotStarted, EACCES, "could not start: Permission denied"},
        {{}, TaskResult::End::NotStarted, ENOENT, "could not start: No such file or directory"},
    };
    for (const auto& c : cases) {
        const TaskResult result = RunTask(c.argv, 60s);
        EXPECT_EQ(result.end, c.end) << c.described;
        EXPECT_EQ(result.status, c.status) << c.described;
        EXPECT_EQ(result.Describe(), c.described);
        // Only an Exited end with status 0 counts as success.
        EXPECT_EQ(result.Succeeded(), c.status == 0 && c.end == TaskResult::End::Exited);
    }
}

TEST(Task, ArgumentsArePassedAsTheyAre)
{
    CTempFolder folder;
    const std::string record = folder.Path("args");
    const TaskResult result =
        RunTask({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", record, "a b", "$(x)", ";", ""}, 60s);
    ASSERT_TRUE(result.Succeeded()) << result.Describe();
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a b|$(x)|;||");
}

TEST(Task, AProgramPastItsLimitIsKilled)
{
    // sleep 60 cannot finish within 50ms, so the task is killed and reported as TimedOut.
    const TaskResult result = RunTask({"sleep", "60"}, 50ms);
    EXPECT_EQ(result.end, TaskResult::End::TimedOut);
    EXPECT_EQ(result.Describe(), "did not end in time");
}

// A task (a label tool, SetFile) writes as it would started by hand: what our program
// takes as failed writes, the task gets at their default. What our program holds
// while a card changes, it holds too (the updater's steps are never torn).
TEST(Task, ATaskGetsTheWriteFailureSignalsAtTheirDefault)
{
    CTempFolder folder;
    const std::string recorder = folder.Path("recorder"), record = folder.Path("signals");
    WriteBlockedSignalsRecorder(recorder, record);
    TaskResult result;
    {
        // The termination signals stay held only for this scope, which covers the whole run of the
        // task.
        const HeldTerminationSignals held;
        result = RunTask({recorder}, 60s);
    }
    ASSERT_TRUE(result.Succeeded()) << result.Describe();
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The recorder writes a signal report, and the test checks only that SIGPIPE and SIGXFSZ were
    // at their defaults in the child.
    EXPECT_NE(text.find(" SIGPIPE/SIGXFSZ default"), std::string::npos) << text;
}
