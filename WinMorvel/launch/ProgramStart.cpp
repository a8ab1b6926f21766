#include "ProgramStart.h"

#include <spawn.h>

#include <vector>

#include "WideText.h"

extern char** environ;

namespace winmorvel {

int StartProgram(const std::wstring& program)
{
    std::string path = win32::WideToUtf8(program);
    std::vector<char*> argv{path.data(), nullptr};
    pid_t pid = 0;
    // Never looked up in PATH: the path is the one the launcher checked.
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
}

}  // namespace winmorvel
