#include "BoundSpawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// Where descriptors are marked one by one, the highest marked; beyond this many a
// program holds none that matter.
constexpr int kMostDescriptorsMarked = 1 << 16;

// The places execvp would try, in its order.
std::vector<std::string> Candidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', start);
        const std::string folder = folders.substr(start, colon == std::string::npos ? colon : colon - start);
        candidates.push_back((folder.empty() ? "." : folder) + "/" + program);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return candidates;
}

// Only calls that are safe between fork and exec in a process with threads.
[[noreturn]] void BecomeProgram(const std::vector<char*>& candidates, char* const* arguments, int input, int output,
                                int report, pid_t parent, int highestDescriptor)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);  // the parent is gone already
    int error = 0;
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) {
        error = errno;
    } else {
        // Kernels before 5.11 lack the flag: every descriptor is then marked by itself.
        if (syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = STDERR_FILENO + 1; fd < highestDescriptor; ++fd)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &standard, nullptr);
        sigaction(SIGXFSZ, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        error = ENOENT;
        for (char* candidate : candidates) {
            execve(candidate, arguments, environ);
            // As execvp: a place that cannot be run is remembered, the search goes on.
            if (errno != ENOENT && errno != ENOTDIR)
                error = errno;
        }
    }
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// The one thread that forks the bound children; it never ends.
class Spawner {
public:
    // Null, with `error` set, while its thread cannot be started (a limit on processes):
    // a later call tries again.
    static Spawner* Instance(int& error)
    {
        // Never destroyed: its thread runs to the end. A process forked from ours has
        // our memory but not the thread, and gets one of its own.
        static std::mutex made;
        static Spawner* spawner = nullptr;
        std::lock_guard<std::mutex> lock(made);
        if (spawner == nullptr || spawner->m_process != getpid()) {
            auto fresh = std::make_unique<Spawner>();
            try {
                std::thread([serving = fresh.get()] { serving->Serve(); }).detach();
            } catch (const std::system_error& failed) {
                error = failed.code().value();
                return nullptr;
            }
            spawner = fresh.release();
        }
        return spawner;
    }

    void Run(const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_job == nullptr; });
        m_job = &job;
        m_done = false;
        m_ready.notify_all();
        m_finished.wait(lock, [this] { return m_done; });
        m_job = nullptr;
        m_idle.notify_all();
    }

private:
    void Serve()
    {
        // Signals are for the program's own threads, never for this one.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_job != nullptr && !m_done; });
            (*m_job)();
            m_done = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready, m_finished, m_idle;
    const std::function<void()>* m_job = nullptr;
    bool m_done = false;
    const pid_t m_process = getpid();
};

}  // namespace

int SpawnBoundToProcess(const std::vector<std::string>& argv, int input, int output, pid_t& child)
{
    if (argv.empty() || argv[0].empty())
        return ENOENT;
    const std::vector<std::string> places = Candidates(argv[0]);
    std::vector<char*> candidates, arguments;
    for (const std::string& place : places)
        candidates.push_back(const_cast<char*>(place.c_str()));
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    const long openMax = sysconf(_SC_OPEN_MAX);
    const int highestDescriptor = openMax > 0 && openMax < kMostDescriptorsMarked ? static_cast<int>(openMax)
                                                                                 : kMostDescriptorsMarked;
    int result = 0;
    Spawner* const spawner = Spawner::Instance(result);
    if (spawner == nullptr)
        return result;
    spawner->Run([&] {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) {
            result = errno;
            return;
        }
        const pid_t parent = getpid();
        const pid_t forked = fork();
        if (forked == 0)
            BecomeProgram(candidates, arguments.data(), input, output, report[1], parent, highestDescriptor);
        const int forkError = errno;
        close(report[1]);
        if (forked < 0) {
            close(report[0]);
            result = forkError;
            return;
        }
        // Nothing to read once exec has closed the report pipe: the program runs.
        int error = 0;
        ssize_t got;
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        close(report[0]);
        if (got == static_cast<ssize_t>(sizeof error)) {
            int status = 0;
            while (waitpid(forked, &status, 0) < 0 && errno == EINTR) {
            }
            result = error;
            return;
        }
        child = forked;
    });
    return result;
}
