#include "ProgramStart.h"

#include <spawn.h>

#include <vector>

#include "TerminationSignals.h"
#include "WideText.h"

extern char** environ;

namespace winmorvel {

int StartProgram(const std::wstring& program)
{
    std::string path = win32::WideToUtf8(program);
    std::vector<char*> argv{path.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    StartWithNoSignalBlocked(attributes);
    pid_t pid = 0;
    // Never looked up in PATH: the path is the one the launcher checked.
    const int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

}  // namespace winmorvel
