#pragma once
// Runs a program as a person would from a shell and keeps what it wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

struct ProgramRun {
    int exitCode = -1;  // 128 + the signal when a signal ended it
    bool endedBySignal = false;  // the signal's own action ended it, not the program (and may have left a core)
    std::string out, err;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path as printed on a line of its own, without the line end.
inline std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

inline int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// The file-size limit (as `ulimit -f` sets it) of the programs RunProgram starts;
// none when RLIM_INFINITY.
inline rlim_t g_childFileSizeLimit = RLIM_INFINITY;

// While it lives, the programs RunProgram starts may write files of at most `bytes`.
// This process keeps its own limit: it is lowered only while a program starts.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) { g_childFileSizeLimit = bytes; }
    ~CFileSizeLimit() { g_childFileSizeLimit = RLIM_INFINITY; }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
};

// The standard streams (0, 1, 2) the programs RunProgram starts are started without,
// as a shell's `<&- >&- 2>&-` leaves them; none when empty.
inline std::set<int> g_childClosedStreams;

// While it lives, the programs RunProgram starts have these standard streams closed.
class CClosedStreams {
public:
    explicit CClosedStreams(std::set<int> streams) { g_childClosedStreams = std::move(streams); }
    ~CClosedStreams() { g_childClosedStreams.clear(); }
    CClosedStreams(const CClosedStreams&) = delete;
    CClosedStreams& operator=(const CClosedStreams&) = delete;
};

// Opens the standard stream on the file, or closes it when it is to be closed.
inline void AddStandardStream(posix_spawn_file_actions_t& actions, int stream, const std::string& path, int flags)
{
    if (g_childClosedStreams.count(stream) != 0)
        posix_spawn_file_actions_addclose(&actions, stream);
    else
        posix_spawn_file_actions_addopen(&actions, stream, path.c_str(), flags, 0644);
}

// Spawns as posix_spawn does, under the file-size limit asked for.
inline int SpawnLimited(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                        const posix_spawnattr_t* attributes, char* const argv[])
{
    rlimit own{};
    getrlimit(RLIMIT_FSIZE, &own);
    const bool limited = g_childFileSizeLimit != RLIM_INFINITY;
    if (limited) {
        const rlimit lowered{g_childFileSizeLimit, own.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    const int spawned = posix_spawn(pid, path, actions, attributes, argv, environ);
    if (limited)
        setrlimit(RLIMIT_FSIZE, &own);
    return spawned;
}

inline std::vector<char*> ArgvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A signal for a running program, sent as soon as `cue` holds (it is asked every
// millisecond or so, for at most a minute, after which the program is killed);
// `sent` tells whether it went.
struct SignalOnCue {
    std::function<bool()> cue;
    int number = SIGTERM;
    bool toGroup = false;  // the program leads a process group, and all of it gets the signal
    bool sent = false;
    // When set, the program is stopped instead, this runs, and the program goes on:
    // what it changes comes between two steps of the program, never inside one.
    std::function<void()> whileStopped = nullptr;
    pid_t pid = 0;  // the running program's, for the cue to look at
};

// Stops the program, runs the action and lets the program go on; false, with
// `status` set, when the program had ended first.
inline bool ActWhileStopped(pid_t pid, const std::function<void()>& action, int& status)
{
    kill(pid, SIGSTOP);
    int stopped = 0;
    if (waitpid(pid, &stopped, WUNTRACED) != pid || !WIFSTOPPED(stopped)) {
        status = stopped;
        return false;
    }
    action();
    kill(pid, SIGCONT);
    return true;
}

// Standard output and error go to files in `folder`, so that nothing can block;
// standard input comes from the file `input`. The program starts in
// `workingDirectory` when one is given, and gets `signal` when one is given.
inline ProgramRun RunProgram(std::vector<std::string> args, const std::string& folder,
                             const std::string& input = "/dev/null", const std::string& workingDirectory = "",
                             SignalOnCue* signal = nullptr)
{
    const std::string outPath = folder + "/program.out", errPath = folder + "/program.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddStandardStream(actions, STDIN_FILENO, input, O_RDONLY);
    AddStandardStream(actions, STDOUT_FILENO, outPath, O_WRONLY | O_CREAT | O_TRUNC);
    AddStandardStream(actions, STDERR_FILENO, errPath, O_WRONLY | O_CREAT | O_TRUNC);
    // After the files, so that relative paths among them mean what the caller meant.
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (signal != nullptr && signal->toGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    std::vector<char*> argv = ArgvOf(args);
    pid_t pid = 0;
    ProgramRun run;
    const int spawned = SpawnLimited(&pid, argv[0], &actions, &attributes, argv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0) << args[0];
    if (spawned != 0)
        return run;
    int status = 0;
    bool ended = false;
    if (signal != nullptr) {
        signal->pid = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline) {
            if (signal->cue()) {
                if (!signal->whileStopped) {
                    kill(signal->toGroup ? -pid : pid, signal->number);
                    signal->sent = true;
                } else if (ActWhileStopped(pid, signal->whileStopped, status)) {
                    signal->sent = true;
                } else {
                    ended = true;
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A cue that never came must not leave the test waiting for the program.
        if (!ended && !signal->sent)
            kill(pid, SIGKILL);
    }
    if (!ended)
        waitpid(pid, &status, 0);
    run.exitCode = ExitCodeOf(status);
    run.endedBySignal = WIFSIGNALED(status);
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    return run;
}

// Spawns args with standard input from /dev/null and the file actions `more` adds;
// false (and a test failure) when it cannot.
inline bool SpawnWithInputClosed(std::vector<std::string>& args, pid_t& pid,
                                 const std::function<void(posix_spawn_file_actions_t&)>& more)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    more(actions);
    std::vector<char*> argv = ArgvOf(args);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << args[0];
    return spawned == 0;
}

// As RunProgram, but standard output or error (`closed`) is a pipe whose reader has
// gone, as `program | head -1` or `program 2>&1 | head -1` after head's line.
inline ProgramRun RunProgramWithClosedReader(std::vector<std::string> args, const std::string& folder, int closed)
{
    int pipeFds[2];
    ProgramRun run;
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    close(pipeFds[0]);
    const std::string openPath = folder + (closed == STDOUT_FILENO ? "/program.err" : "/program.out");
    pid_t pid = 0;
    const bool spawned = SpawnWithInputClosed(args, pid, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], closed);
        posix_spawn_file_actions_addopen(&actions, closed == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO,
                                         openPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    });
    close(pipeFds[1]);
    if (!spawned)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = ExitCodeOf(status);
    run.endedBySignal = WIFSIGNALED(status);
    (closed == STDOUT_FILENO ? run.err : run.out) = ReadWhole(openPath);
    return run;
}

// Signals that arrive together, as from a person pressing Ctrl-C twice, or a hang-up
// followed by SIGTERM: the program is stopped, all are sent (of different kinds, which
// do not merge while pending), and it goes on with them all waiting. The lowest-numbered
// is taken first.
inline void SignalTogether(pid_t pid, const std::vector<int>& signals)
{
    kill(pid, SIGSTOP);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    for (const int signal : signals)
        kill(pid, signal);
    kill(pid, SIGCONT);
}

// Runs the program with standard error on a pipe, and sends it `signals` (more than
// one: SignalTogether) once its standard error has shown `cue`.
inline ProgramRun RunProgramAndSignalOnCue(std::vector<std::string> args, const std::string& cue,
                                           const std::vector<int>& signals)
{
    int pipeFds[2];
    ProgramRun run;
    if (pipe(pipeFds) != 0)
        return run;
    pid_t pid = 0;
    const bool spawned = SpawnWithInputClosed(args, pid, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    });
    close(pipeFds[1]);
    if (!spawned) {
        close(pipeFds[0]);
        return run;
    }
    bool signalled = false;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.err.append(buffer, static_cast<std::size_t>(got));
        if (!signalled && run.err.find(cue) != std::string::npos) {
            if (signals.size() > 1)
                SignalTogether(pid, signals);
            else
                kill(pid, signals.at(0));
            signalled = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = ExitCodeOf(status);
    run.endedBySignal = WIFSIGNALED(status);
    EXPECT_TRUE(signalled) << "the cue " << cue << " never came";
    return run;
}

inline ProgramRun RunProgramAndSignalOnCue(std::vector<std::string> args, const std::string& cue, int signal)
{
    return RunProgramAndSignalOnCue(std::move(args), cue, std::vector<int>{signal});
}
