/*
 * Carries out shell open requests. ShellExecuteExW copies the caller's strings into a ShellRequest
 * and hands it to the runner set with SetShellRunner, or else to RunWithSystem. It then turns the
 * integer shell result into a return value and a last error. RunWithSystem sends an address, or
 * any existing file that is not an executable regular file, to xdg-open. It starts an executable
 * file directly, with its parameters split by SplitCommandLine. Both paths go through Spawn, which
 * starts the child with posix_spawnp and leaves it to ReapWhenEnded, so the caller never gets a
 * process handle.
 */
#include "ShellExecute.h"

#include "ChildReaper.h"
#include "CommandLineText.h"
#include "Guarded.h"
#include "LastError.h"
#include "TerminationSignals.h"
#include "WideText.h"

#include <cerrno>
#include <cwctype>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace win32 {
namespace {

// The runner set by SetShellRunner, read with load and replaced with exchange. An empty one means
// RunWithSystem handles the request.
Guarded<ShellRunner> g_runner;

bool LooksLikeAddress(const std::wstring& file)
{
    const std::size_t colon = file.find(L':');
    if (colon == std::wstring::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::iswalnum(file[i]) && file[i] != L'+' && file[i] != L'-' && file[i] != L'.')
            return false;
    return true;
}

int ResultForSpawnError(int error, bool viaOpener)
{
    switch (error) {
    case ENOENT:
        // Through the opener, a missing file means xdg-open itself was not found, so the result is
        // no association rather than file not found.
        return viaOpener ? SE_ERR_NOASSOC : SE_ERR_FNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return SE_ERR_BADFORMAT;
    case ENOMEM:
        return SE_ERR_OOM;
    default:
        return SE_ERR_NOASSOC;
    }
}

// Starts argv without a shell and reaps it in the background. The desktop's opener
// gets no standard input and writes its chatter to standard error: ours may carry a
// protocol. A started program inherits both, as a program started by hand would.
int Spawn(const std::vector<std::string>& argv, const std::string& directory, bool viaOpener)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The opener reads from /dev/null, and its standard output is pointed at our standard error.
    if (viaOpener) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    std::vector<char*> args;
    for (const auto& argument : argv)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    StartWithNoSignalBlocked(attributes);
    pid_t pid = 0;
    // posix_spawnp searches PATH when args[0] holds no '/'. A failure comes back as the return
    // value, not in errno.
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return ResultForSpawnError(error, viaOpener);
    // Success is SE_STARTED (42, above 32); the child is not waited for here.
    ReapWhenEnded(pid);
    return SE_STARTED;
}

// The file, under the directory when it is relative and one is given.
std::string FilePath(const ShellRequest& request)
{
    std::string path = WideToUtf8(request.file);
    // Both callers reject an empty file before calling this, so path[0] is there to read.
    if (path[0] != '/' && !request.directory.empty())
        path = WideToUtf8(request.directory) + "/" + path;
    return path;
}

bool IsProgramFile(const struct stat& info, const std::string& path)
{
    return S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool OpensProgram(const ShellRequest& request)
{
    // Makes the same tests as RunWithSystem, in the same order, and answers only whether it would
    // start the file itself.
    if ((!request.verb.empty() && request.verb != L"open") || request.file.empty() || LooksLikeAddress(request.file))
        return false;
    const std::string path = FilePath(request);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && IsProgramFile(info, path);
}

int RunWithSystem(const ShellRequest& request)
{
    if (!request.verb.empty() && request.verb != L"open")
        return SE_ERR_NOASSOC;
    if (request.file.empty())
        return SE_ERR_FNF;
    const std::string directory = WideToUtf8(request.directory);
    if (LooksLikeAddress(request.file))
        return Spawn({"xdg-open", WideToUtf8(request.file)}, directory, true);

    const std::string path = FilePath(request);
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF;
    if (IsProgramFile(info, path)) {
        std::vector<std::string> argv = {path};
        // A placeholder takes the program's place so that every word of the parameters is split as
        // an argument, and element 0 is then skipped. For parameters a "b c" the arguments become
        // a and b c.
        const auto split = SplitCommandLine(L"program " + request.parameters);
        for (std::size_t i = 1; i < split.size(); ++i)
            argv.push_back(WideToUtf8(split[i]));
        // Only a bare name given without a directory reaches this. Without './', posix_spawnp
        // would take the name as a command rather than a file in the current directory.
        if (path.find('/') == std::string::npos)
            argv[0] = "./" + path;  // never searched for on PATH
        return Spawn(argv, directory, false);
    }
    // Anything else that exists, such as a directory or a file without execute permission, is
    // opened by xdg-open.
    return Spawn({"xdg-open", path}, directory, true);
}

namespace {

// Turns a failing shell result back into the last error that ShellExecuteExW reports. It is only
// reached for results of 32 or less.
DWORD ErrorForResult(int result)
{
    switch (result) {
    case SE_ERR_FNF:
        return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
        return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
        return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_BADFORMAT:
        return ERROR_BAD_FORMAT;
    default:
        return 1155;  // ERROR_NO_ASSOCIATION
    }
}

int Run(const ShellRequest& request)
{
    const ShellRunner runner = g_runner.load();
    // The runner is read once, so the emptiness test and the call use the same copy.
    return runner ? runner(request) : RunWithSystem(request);
}

std::wstring OrEmpty(LPCWSTR text) { return text ? text : L""; }

}  // namespace

ShellRunner SetShellRunner(ShellRunner runner) { return g_runner.exchange(std::move(runner)); }

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Null strings become empty ones. An absent verb therefore counts as open, and an absent file
    // fails in RunWithSystem with file not found.
    const ShellRequest request{OrEmpty(info->lpVerb), OrEmpty(info->lpFile), OrEmpty(info->lpParameters),
                               OrEmpty(info->lpDirectory), info->nShow};
    const int result = Run(request);
    // The result is stored as a pointer value. hProcess stays null even when
    // SEE_MASK_NOCLOSEPROCESS is set.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(result));
    info->hProcess = nullptr;
    if (result > 32)
        return TRUE;
    SetLastError(ErrorForResult(result));
    return FALSE;
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show)
{
    // The fields not set here keep their defaults. The result comes back as hInstApp, so callers
    // compare it with 32.
    SHELLEXECUTEINFOW info;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

}  // namespace win32
