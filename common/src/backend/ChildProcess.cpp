/*
 * Runs one child program over two nonblocking pipes, waiting on them with poll next to a wake pipe
 * that abort_waits writes to and a pidfd that turns readable once the child ends. start builds the
 * pipes, spawns through SpawnBoundToProcess and keeps only our ends. write_all and read_some go
 * through wait_ready when the pipe is full or empty, and wait_for_exit reaps the child. The child
 * id, its status, the wake pipe and the pidfd live under m_state, so kill_child, abort_waits and
 * pid can be called from another thread while an exchange waits.
 */
#include "ChildProcess.h"

#include "BoundSpawn.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void close_descriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);  // not retried on EINTR: on Linux the descriptor is gone either way
    fd = -1;
}

// A pipe whose ends are close-on-exec and above the standard descriptors, so that
// placing them as the child's 0 and 1 can never clobber one with the other.
bool make_pipe(int ends[2])
{
    return pipe2(ends, O_CLOEXEC) == 0;
}

// pipe2 returns the lowest free numbers, so with a standard descriptor closed an end can land at 0
// to 2; it is moved to the lowest free number above 2, still close-on-exec, and on failure fd
// stays as it was.
bool lift_above_standard(int& fd)
{
    if (fd > STDERR_FILENO)
        return true;
    const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lifted < 0)
        return false;
    ::close(fd);
    fd = lifted;
    return true;
}

bool set_up_pipe(int ends[2], int our_end)
{
    if (!lift_above_standard(ends[0]) || !lift_above_standard(ends[1]))
        return false;
    const int flags = fcntl(ends[our_end], F_GETFL);
    return flags >= 0 && fcntl(ends[our_end], F_SETFL, flags | O_NONBLOCK) == 0;
}

// Rounded up so that poll never wakes before the deadline: 2.3 ms left gives 3, a past deadline 0,
// and no deadline -1, which waits without end. Longer waits are cut to 1000000 ms, and wait_ready
// polls again.
int poll_timeout(const ChildProcess::Deadline& deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - ChildProcess::Clock::now());
    if (left.count() <= 0)
        return 0;
    return left.count() > 1000000 ? 1000000 : static_cast<int>(left.count());
}

// Blocks SIGPIPE in this thread while it writes, and takes back a SIGPIPE that the
// write raised, so that a child that stopped reading never kills the caller.
class SigpipeHold {
public:
    SigpipeHold()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_was_pending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigpipeHold()
    {
        // A zero timeout takes the SIGPIPE the write raised without waiting; restoring the mask
        // first would deliver it.
        if (m_raised && !m_was_pending) {
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    void raised() { m_raised = true; }

private:
    sigset_t m_pipe, m_previous;
    bool m_was_pending = false;
    bool m_raised = false;
};

}  // namespace

ChildProcess::~ChildProcess()
{
    if (pid() != 0) {
        kill_child();
        wait_for_exit(std::chrono::milliseconds(5000));
    }
    release();
}

ChildProcess::StartFailure ChildProcess::start(const std::vector<std::string>& argv, int& error_number)
{
    error_number = 0;
    {
        std::lock_guard<std::mutex> state(m_state);
        if (argv.empty() || m_pid != 0 || m_status) {
            error_number = EINVAL;
            return StartFailure::Spawn;
        }
    }
    int reply[2] = {-1, -1}, request[2] = {-1, -1};
    // errno is recorded before any close can change it; ends still at -1 are skipped.
    auto give_up = [&](StartFailure failure) {
        error_number = errno;
        for (int* fd : {&reply[0], &reply[1], &request[0], &request[1]})
            close_descriptor(*fd);
        return failure;
    };
    if (!make_pipe(reply))
        return give_up(StartFailure::ReplyPipe);
    if (!set_up_pipe(reply, 0))
        return give_up(StartFailure::ReplyPipeSetup);
    if (!make_pipe(request))
        return give_up(StartFailure::CommandPipe);
    if (!set_up_pipe(request, 1))
        return give_up(StartFailure::CommandPipeSetup);
    int wake[2];
    if (!make_pipe(wake))
        return give_up(StartFailure::Spawn);

    pid_t child = 0;
    const int spawned = SpawnBoundToProcess(argv, request[0], reply[1], child);
    // The child's ends are its own now: holding them would hide its end from our reads.
    close_descriptor(request[0]);
    close_descriptor(reply[1]);
    if (spawned != 0) {
        close_descriptor(wake[0]);
        close_descriptor(wake[1]);
        errno = spawned;
        return give_up(StartFailure::Spawn);
    }
    m_input = request[1];
    m_output = reply[0];
    std::lock_guard<std::mutex> state(m_state);
    m_pid = child;
    m_wake[0] = wake[0];
    m_wake[1] = wake[1];
    // Without one (a kernel before 5.3) the end is seen only at the end of the output.
    m_ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    return StartFailure::None;
}

ChildProcess::Outcome ChildProcess::wait_ready(int fd, short events, Deadline deadline)
{
    for (;;) {
        if (m_aborted.load())
            return Outcome::Aborted;
        // poll ignores slots left at -1, so where there is no pidfd only the descriptor and the
        // wake pipe count.
        pollfd watched[3] = {{fd, events, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> state(m_state);
            watched[1].fd = m_wake[0];
            watched[2].fd = m_ended;
        }
        const int ready = poll(watched, 3, poll_timeout(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Outcome::Failed;
        }
        // The wake pipe is never drained, so after one abort_waits every later poll ends here as
        // well, even when data arrived at the same time.
        if (m_aborted.load() || (watched[1].revents & POLLIN))
            return Outcome::Aborted;
        // Any revents counts, POLLHUP and POLLERR included: the next read or write then meets the
        // end or the error itself. It is checked before the pidfd, so buffered output is read
        // before Ended is reported.
        if (watched[0].revents != 0)
            return Outcome::Done;
        if (watched[2].revents != 0)
            return Outcome::Ended;
        // A return of 0 can also come from the 1000000 ms cap; only a deadline actually reached
        // gives TimedOut.
        if (ready == 0 && poll_timeout(deadline) == 0)
            return Outcome::TimedOut;
    }
}

// A partial write advances `sent` and EAGAIN waits for room, so 100 bytes taken as 64 and then 36
// give a single Done.
ChildProcess::Outcome ChildProcess::write_all(const std::string& bytes, Deadline deadline)
{
    if (m_input < 0)
        return Outcome::Ended;
    SigpipeHold hold;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::write(m_input, bytes.data() + sent, bytes.size() - sent);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EPIPE) {
            hold.raised();
            return Outcome::Ended;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Outcome::Failed;
        const Outcome ready = wait_ready(m_input, POLLOUT, deadline);
        if (ready != Outcome::Done)
            return ready;
    }
    return Outcome::Done;
}

// Returns at the first read that yields bytes, without filling the buffer; a read of 0 means every
// write end is closed, the child's and any its own children inherited.
ChildProcess::Outcome ChildProcess::read_some(char* buffer, std::size_t capacity, std::size_t& got, Deadline deadline)
{
    got = 0;
    if (m_output < 0)
        return Outcome::Ended;
    for (;;) {
        const ssize_t read = ::read(m_output, buffer, capacity);
        if (read > 0) {
            got = static_cast<std::size_t>(read);
            return Outcome::Done;
        }
        if (read == 0)
            return Outcome::Ended;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Outcome::Failed;
        const Outcome ready = wait_ready(m_output, POLLIN, deadline);
        if (ready != Outcome::Done)
            return ready;
    }
}

void ChildProcess::close_pipes()
{
    close_descriptor(m_input);
    close_descriptor(m_output);
}

// The flag is set before the lock, so a wait between its checks still sees it; the byte wakes a
// poll already blocked. m_state keeps release from closing the wake pipe during the write.
void ChildProcess::abort_waits()
{
    m_aborted.store(true);
    std::lock_guard<std::mutex> state(m_state);
    if (m_wake[1] >= 0) {
        const char wake = 1;
        while (::write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
        }
    }
}

// wait_for_exit reaps and clears m_pid under the same lock, so a reaped id, which the system may
// give to another process, is never signalled.
void ChildProcess::kill_child()
{
    std::lock_guard<std::mutex> state(m_state);
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

// Checks with WNOHANG and sleeps 1, 2, 4, 8, 16 and then 20 ms between checks, never past the
// deadline; a limit of 0 makes one check.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        {
            std::lock_guard<std::mutex> state(m_state);
            if (m_pid <= 0)
                return m_status;
            int status = 0;
            const pid_t reaped = waitpid(m_pid, &status, WNOHANG);
            if (reaped == m_pid || (reaped < 0 && errno == ECHILD)) {
                // ECHILD: reaped elsewhere (or SIGCHLD ignored); gone, its status unknown.
                m_status = reaped == m_pid ? status : 0;
                m_pid = 0;
                return m_status;
            }
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

pid_t ChildProcess::pid() const
{
    std::lock_guard<std::mutex> state(m_state);
    return m_pid;
}

// Resetting m_status lets start accept another child; m_pid is left alone, so a child not yet
// reaped still blocks start.
void ChildProcess::release()
{
    close_pipes();
    std::lock_guard<std::mutex> state(m_state);
    close_descriptor(m_wake[0]);
    close_descriptor(m_wake[1]);
    close_descriptor(m_ended);
    m_status.reset();
}
