/*
 * Starts a child with posix_spawnp and waits for it under a time limit. Spawn sets up the child's
 * descriptors, process group and write signals; EndsWithin waits on a process handle when the
 * kernel provides one and otherwise polls waitpid; Reap retries waitpid across interrupted calls.
 * RunTask combines them, killing and reaping a child that outlives its limit, and turns the wait
 * status into a TaskResult.
 */
#include "Task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "WriteFailureSignals.h"

extern char** environ;

namespace cocoa {
namespace {

pid_t Spawn(const std::vector<std::string>& argv, int& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Makes the child's standard output a copy of its standard error, so both reach our standard
    // error.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // A group of its own: a terminal's Ctrl-C or hang-up is for our program, which
    // decides whether its task is to stop; a step must not be torn half-way.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 puts the child in a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    StartWithWriteSignalsAtDefault(attributes);
    pid_t pid = -1;
    // Searches PATH when args[0] holds no slash; the return is the error number itself, not -1
    // with errno.
    error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

bool Reap(pid_t pid, int options, int& status)
{
    pid_t got;
    while ((got = waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    // False when waitpid fails or, with WNOHANG, when the child has not ended yet and 0 comes
    // back.
    return got == pid;
}

// Waits for the child's end without polling where the kernel offers a process handle.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        // The handle becomes readable when the process ends, so the blocking Reap that follows
        // returns at once.
        pollfd ready{handle, POLLIN, 0};
        int rc;
        while ((rc = poll(&ready, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
        }
        close(handle);
        return rc > 0 && Reap(pid, 0, status);
    }
    // Without a process handle, the child is checked every 5 ms until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap(pid, WNOHANG, status)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

std::string TaskResult::Describe() const
{
    switch (end) {
    case End::Exited:
        return "exited with status " + std::to_string(status);
    case End::Signalled:
        return "ended by signal " + std::to_string(status);
    case End::TimedOut:
        return "did not end in time";
    case End::NotStarted:
        break;
    }
    return std::string("could not start: ") + std::strerror(status);
}

std::string FindProgramInFolders(const std::string& name, const std::string& folders)
{
    size_t start = 0;
    // The <= visits a last empty entry after a trailing colon; "/bin::/usr/bin" tries /bin, skips
    // the empty entry, then tries /usr/bin.
    while (start <= folders.size()) {
        const size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, colon - start);
        start = colon + 1;
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // Only a regular file we may execute counts; a folder of that name is passed over.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

TaskResult RunTask(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    TaskResult result;
    if (argv.empty() || argv[0].empty()) {
        // An empty argument list is reported as NotStarted with ENOENT, as a missing program would
        // be.
        result.status = ENOENT;
        return result;
    }
    const pid_t pid = Spawn(argv, result.status);
    if (pid < 0)
        return result;
    int status = 0;
    if (!EndsWithin(pid, limit, status)) {
        kill(pid, SIGKILL);
        // Reaping after SIGKILL keeps the killed child from staying a zombie.
        Reap(pid, 0, status);
        result.end = TaskResult::End::TimedOut;
        result.status = 0;
        return result;
    }
    // waitpid is called without WUNTRACED, so a status that is not signalled is an exit.
    if (WIFSIGNALED(status)) {
        result.end = TaskResult::End::Signalled;
        result.status = WTERMSIG(status);
    } else {
        result.end = TaskResult::End::Exited;
        result.status = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace cocoa
