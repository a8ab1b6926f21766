#pragma once
// A child program with its standard input and output on pipes to us and its standard
// error shared with ours. Started from an argument vector, never through a shell. All
// our descriptors are close-on-exec, so no other child inherits them; writes never
// raise SIGPIPE; every wait has a deadline and can be cut short from another thread.
// The child never outlives this process, however it ends (BoundSpawn.h).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = std::optional<Clock::time_point>;  // empty: wait without end

    enum class StartFailure { None, ReplyPipe, ReplyPipeSetup, CommandPipe, CommandPipeSetup, Spawn };
    enum class Outcome { Done, Ended, TimedOut, Aborted, Failed };

    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still there, closes every descriptor
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `error_number` gets the errno of the failed step.
    StartFailure start(const std::vector<std::string>& argv, int& error_number);

    bool has_pipes() const { return m_input >= 0 && m_output >= 0; }
    // Done when every byte went; Ended when the child no longer reads.
    Outcome write_all(const std::string& bytes, Deadline deadline);
    // Done with `got` > 0 bytes; Ended at the end of the child's output, or once the
    // child itself has ended with nothing more to read: a process it started may still
    // hold its output, and would otherwise keep the reader waiting for good.
    Outcome read_some(char* buffer, std::size_t capacity, std::size_t& got, Deadline deadline);
    void close_pipes();

    // From any thread: every wait of this object, now or later, ends as Aborted.
    void abort_waits();
    // From any thread: SIGKILL, unless the child is already reaped.
    void kill_child();
    // Reaps the child when it ends within `limit`; its wait status, also when it was
    // reaped before. Empty while it still runs, or when there never was one.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    pid_t pid() const;  // 0 when there is no child or it is reaped
    // Closes every descriptor and forgets the reaped child, so that another can start;
    // the child, if any, must be reaped first.
    void release();

private:
    Outcome wait_ready(int fd, short events, Deadline deadline);

    int m_input = -1;   // the child's standard input, our end
    int m_output = -1;  // the child's standard output, our end
    mutable std::mutex m_state;  // guards the child id, its status and the wake pipe
    pid_t m_pid = 0;
    std::optional<int> m_status;
    int m_wake[2] = {-1, -1};
    int m_ended = -1;  // readable once the child has ended (a pidfd); -1 where there is none
    std::atomic<bool> m_aborted{false};
};
