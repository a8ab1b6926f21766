#include "ChildProcess.h"

#include "ProcessCheck.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;
using Outcome = ChildProcess::Outcome;

namespace {
ChildProcess::Deadline In(std::chrono::milliseconds limit) { return ChildProcess::Clock::now() + limit; }
}  // namespace

TEST(BackendChildProcess, ProgramThatIsNotThereFailsToStartAndLeavesNothingOpen)
{
    const int before = CountOpenDescriptors();
    {
        ChildProcess child;
        int error_number = 0;
        EXPECT_EQ(child.start({"/no/such/interpreter", "x"}, error_number), ChildProcess::StartFailure::Spawn);
        EXPECT_EQ(error_number, ENOENT);
        EXPECT_FALSE(child.has_pipes());
        EXPECT_EQ(child.pid(), 0);
    }
    EXPECT_EQ(CountOpenDescriptors(), before);
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(BackendChildProcess, BytesGoThroughTheChildAndItsEndIsSeen)
{
    ChildProcess child;
    int error_number = 0;
    ASSERT_EQ(child.start({"cat"}, error_number), ChildProcess::StartFailure::None);
    const std::string sent(300000, 'c');  // more than a pipe holds: the write waits for the child
    std::string back;
    std::thread reader([&] {
        char buffer[4096];
        std::size_t got = 0;
        while (back.size() < sent.size() && child.read_some(buffer, sizeof buffer, got, In(30s)) == Outcome::Done)
            back.append(buffer, got);
    });
    EXPECT_EQ(child.write_all(sent, In(30s)), Outcome::Done);
    reader.join();
    EXPECT_EQ(back, sent);
    child.close_pipes();
    const std::optional<int> status = child.wait_for_exit(30000ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(child.pid(), 0);
}

TEST(BackendChildProcess, WaitsEndAtTheirDeadlineOrWhenAborted)
{
    ChildProcess child;
    int error_number = 0;
    ASSERT_EQ(child.start({"cat"}, error_number), ChildProcess::StartFailure::None);
    char buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(child.read_some(buffer, sizeof buffer, got, In(50ms)), Outcome::TimedOut);
    EXPECT_FALSE(child.wait_for_exit(50ms).has_value());

    Outcome waited = Outcome::Done;
    std::thread reader([&] { waited = child.read_some(buffer, sizeof buffer, got, std::nullopt); });
    child.abort_waits();
    reader.join();
    EXPECT_EQ(waited, Outcome::Aborted);
    EXPECT_EQ(child.write_all("more\n", std::nullopt), Outcome::Done);  // a write that needs no wait still goes

    const pid_t pid = child.pid();
    child.kill_child();
    const std::optional<int> status = child.wait_for_exit(30000ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_TRUE(ProcessGone(pid));
}

TEST(BackendChildProcess, WriteToChildThatEndedReportsItWithoutSigpipe)
{
    ChildProcess child;
    int error_number = 0;
    ASSERT_EQ(child.start({"true"}, error_number), ChildProcess::StartFailure::None);
    ASSERT_TRUE(child.wait_for_exit(30000ms).has_value());
    EXPECT_EQ(child.write_all("hello\n", In(30s)), Outcome::Ended);
    char buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(child.read_some(buffer, sizeof buffer, got, In(30s)), Outcome::Ended);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}
