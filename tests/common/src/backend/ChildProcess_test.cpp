/*
 * Exercises ChildProcess, which starts a program with pipes to its input and output. start reports
 * why spawning failed, and read_some and write_all wait until an absolute deadline or until
 * abort_waits. wait_for_exit reaps the child and clears pid. Each test checks that nothing
 * outlives it: open descriptors, zombie children, a child whose owner was killed, or signal masks
 * inherited from the starter.
 */
#include "ChildProcess.h"

#include "BlockedSignals.h"
#include "ProcessCheck.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

using namespace std::chrono_literals;
using Outcome = ChildProcess::Outcome;
using StartFailure = ChildProcess::StartFailure;

namespace {
// Turns a relative limit into the absolute deadline that read_some and write_all take.
ChildProcess::Deadline In(std::chrono::milliseconds limit) { return ChildProcess::Clock::now() + limit; }
}  // namespace

TEST(BackendChildProcess, ProgramThatIsNotThereFailsToStartAndLeavesNothingOpen)
{
    // Counted before the ChildProcess exists so that, once its scope ends, any pipe end left open
    // shows up as a difference.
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
    // The reader drains cat's output meanwhile; without it cat would block writing back and the
    // write below would never finish.
    std::thread reader([&] {
        char buffer[4096];
        std::size_t got = 0;
        while (back.size() < sent.size() && child.read_some(buffer, sizeof buffer, got, In(30s)) == Outcome::Done)
            back.append(buffer, got);
    });
    EXPECT_EQ(child.write_all(sent, In(30s)), Outcome::Done);
    reader.join();
    EXPECT_EQ(back, sent);
    // Closing the pipes gives cat end of input, so it exits by itself with status 0.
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
    // cat has nothing to send until it is given input, so this read can only end by its deadline.
    EXPECT_EQ(child.read_some(buffer, sizeof buffer, got, In(50ms)), Outcome::TimedOut);
    EXPECT_FALSE(child.wait_for_exit(50ms).has_value());

    Outcome waited = Outcome::Done;
    // With no deadline, this read can only return through abort_waits.
    std::thread reader([&] { waited = child.read_some(buffer, sizeof buffer, got, std::nullopt); });
    child.abort_waits();
    reader.join();
    EXPECT_EQ(waited, Outcome::Aborted);
    EXPECT_EQ(child.write_all("more\n", std::nullopt), Outcome::Done);  // a write that needs no wait still goes

    // The pid is kept before the child is reaped, because a reaped child's pid() reads 0.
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
    // Reaping first makes sure the child's end of the pipe is gone, so the write must meet a
    // closed pipe.
    ASSERT_TRUE(child.wait_for_exit(30000ms).has_value());
    EXPECT_EQ(child.write_all("hello\n", In(30s)), Outcome::Ended);
    char buffer[16];
    std::size_t got = 0;
    // With the child gone, reading gives end of file rather than a timeout.
    EXPECT_EQ(child.read_some(buffer, sizeof buffer, got, In(30s)), Outcome::Ended);
    sigset_t pending;
    // A SIGPIPE raised while blocked would sit in this set; one raised while unblocked would have
    // ended the test process by its default action.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// The child is started from a thread of the caller's that ends at once: the child
// must live on with the process, not with that thread.
TEST(BackendChildProcess, OutlivesTheThreadThatStartedIt)
{
    ChildProcess child;
    int error_number = 0;
    StartFailure started = StartFailure::Spawn;
    std::thread starter([&] { started = child.start({"cat"}, error_number); });
    starter.join();
    ASSERT_EQ(started, StartFailure::None) << error_number;
    ASSERT_EQ(child.write_all("still here\n", In(30s)), Outcome::Done);
    std::string back;
    char buffer[64];
    std::size_t got = 0;
    // 11 is the length of "still here\n".
    while (back.size() < 11 && child.read_some(buffer, sizeof buffer, got, In(30s)) == Outcome::Done)
        back.append(buffer, got);
    EXPECT_EQ(back, "still here\n");
}

// A process killed outright takes its child with it; a child that ignores the
// gentler signals too. The process is a fork of this one with a child of its own.
TEST(BackendChildProcess, EndsWhenItsProcessIsKilledOutright)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker stops a child of a threaded process that starts threads";
#endif
    int ends[2];
    // The pipe carries the backend's pid from the forked owner back to this process.
    ASSERT_EQ(pipe(ends), 0);
    const pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        close(ends[0]);
        ChildProcess child;
        int error_number = 0;
        if (child.start({"sh", "-c", "trap '' TERM INT HUP; while :; do sleep 1; done"}, error_number) !=
            StartFailure::None)
            _exit(1);
        const pid_t pid = child.pid();
        (void)!write(ends[1], &pid, sizeof pid);
        // The owner waits forever, so it ends only by the SIGKILL below.
        for (;;)
            pause();
    }
    close(ends[1]);
    pid_t backend = 0;
    const bool told = read(ends[0], &backend, sizeof backend) == static_cast<ssize_t>(sizeof backend);
    close(ends[0]);
    // The owner is killed and reaped before any assertion can return from the test, so it is never
    // left running.
    kill(owner, SIGKILL);
    int status = 0;
    waitpid(owner, &status, 0);
    ASSERT_TRUE(told) << "the forked process started no child";
    EXPECT_TRUE(WaitUntilEnded(backend)) << "the child " << backend << " runs on";
    // A zero wait checks only once; a backend still running is killed so it does not outlive the
    // test.
    if (!WaitUntilEnded(backend, std::chrono::seconds(0)))
        kill(backend, SIGKILL);
}

// The backend is started by a shell that holds the signals that ask it to end and
// ignores SIGPIPE and SIGXFSZ: the backend gets them all as if started by hand.
TEST(BackendChildProcess, StartsAsIfByHand)
{
    CTempFolder folder;
    const std::string recorder = folder.Path("recorder"), record = folder.Path("record");
    WriteBlockedSignalsRecorder(recorder, record);
    ChildProcess child;
    int error_number = 0;
    {
        // The termination signals are held only while start runs, yet the recorder must see none
        // of them blocked.
        const HeldTerminationSignals held;
        ASSERT_EQ(child.start({recorder}, error_number), StartFailure::None) << error_number;
    }
    // Reads the record afresh on each call, since the recorder may not have written it yet.
    const auto recorded = [&] {
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_TRUE(WaitUntil([&] { return recorded() == kNoSignalBlocked; }, std::chrono::seconds(20))) << recorded();
}
