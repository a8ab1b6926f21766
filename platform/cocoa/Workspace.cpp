/*
 * Opens a file with its default application by starting an opener program without a shell, and
 * also provides a test double that only records paths. SpawningWorkspace::OpenFile makes the path
 * absolute, checks that it exists, spawns the opener, hands its pid to the reaper and reports the
 * outcome to the UI. RecordingWorkspace guards its list with a mutex because OpenFile may be
 * called from any thread.
 */
#include "Workspace.h"

#include "ChildReaper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Log.h"
#include "TerminationSignals.h"

extern char** environ;

namespace cocoa {
namespace {

// The child's pid, or -1 with errno's text in error.
pid_t SpawnOpener(const std::string& opener, const std::string& path, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Our standard output may be a protocol; the opener's chatter goes with the log.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(path.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    StartWithNoSignalBlocked(attributes);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the opener. It returns the error number rather than setting
    // errno, hence strerror(rc).
    const int rc = posix_spawnp(&pid, opener.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace

bool SpawningWorkspace::OpenFile(const std::string& path)
{
    std::error_code ec;
    // An absolute, normalized path begins with '/', so the opener cannot take it as an option. On
    // failure absolute() gives an empty path, which leads to "no such file".
    const std::string absolute =
        path.empty() ? std::string() : std::filesystem::absolute(path, ec).lexically_normal().string();
    std::string error;
    bool opened = false;
    if (absolute.empty() || !std::filesystem::exists(absolute, ec)) {
        error = "no such file";
    } else {
        const pid_t pid = SpawnOpener(m_opener, absolute, error);
        if (pid > 0) {
            // "opened" only means the opener started; the outcome of the opener itself is not
            // waited for.
            opened = true;
            ReapWhenEnded(pid);
        }
    }
    Json::Value fields;
    // The UI gets the caller's text when no absolute path could be made.
    fields["path"] = absolute.empty() ? path : absolute;
    fields["opened"] = opened;
    m_ui.Show("open", fields);
    if (!opened)
        Log("cannot open " + path + " with " + m_opener + ": " + error);
    return opened;
}

bool RecordingWorkspace::OpenFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened.push_back(path);
    return answer;
}

std::vector<std::string> RecordingWorkspace::Opened() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

}  // namespace cocoa
