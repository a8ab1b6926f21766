/*
 * Answers what the process knows about itself from Linux sources. The program's path comes from
 * the /proc/self/exe link unless an override is set. The working directory comes from getcwd. The
 * command line comes from SetProcessArguments or, on first request, from /proc/self/cmdline,
 * quoted by the Windows rules. One mutex guards the override and the cached command line, and
 * GetCommandLineW returns a pointer into that cache.
 */
#include "ProcessInfo.h"

#include "CommandLineText.h"
#include "LastError.h"
#include "Resources.h"
#include "WideText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace win32 {
namespace {

std::mutex g_mutex;
std::wstring g_moduleOverride;
std::wstring g_commandLine;
// Set by the first GetCommandLineW or by SetProcessArguments. A later SetProcessArguments replaces
// the string that earlier returned pointers point into.
bool g_commandLineSet = false;

std::string ReadLink(const char* path)
{
    // readlink neither terminates nor reports truncation, so a result that fills the buffer may be
    // cut off. The buffer then doubles (256, 512, and so on) until the length comes back smaller.
    std::string target(256, '\0');
    while (true) {
        const ssize_t length = readlink(path, target.data(), target.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::vector<std::string> ArgumentsFromProc()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start < all.size()) {
        // Arguments end in NULs. The final NUL moves start to the end, so no empty argument is
        // added after it.
        const std::size_t end = all.find('\0', start);
        argv.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return argv;
}

std::wstring JoinArguments(const std::vector<std::string>& argv)
{
    std::vector<std::wstring> wide;
    for (const auto& argument : argv)
        wide.push_back(Utf8ToWide(argument));
    return JoinCommandLine(wide);
}

// Copies text into a caller's buffer the way the Windows path functions do.
DWORD CopyCut(const std::wstring& text, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The text fits with its terminator. With size 10, up to 9 characters are copied and their
    // count is returned.
    if (text.size() < size) {
        std::wmemcpy(buffer, text.c_str(), text.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(text.size());
    }
    // The text is too long. With size 10 and a 12-character path, 9 characters and a terminator
    // are written and 10 is returned.
    std::wmemcpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

std::wstring ModuleFileName()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_moduleOverride.empty())
            return g_moduleOverride;
    }
    return Utf8ToWide(ReadLink("/proc/self/exe"));
}

void SetModuleFileName(std::wstring path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_moduleOverride = std::move(path);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    // Only this program's module, named by null or by its own handle, has a file name.
    if (module != nullptr && module != GetModuleHandleW(nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return CopyCut(ModuleFileName(), buffer, size);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    std::string directory(256, '\0');
    while (getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
            return 0;
        }
        directory.resize(directory.size() * 2);
    }
    const std::wstring wide = Utf8ToWide(directory.c_str());
    // The size counts the terminator. A 5-character directory needs size 6; with size 5 the result
    // is 6 and nothing is written.
    if (buffer == nullptr || wide.size() >= size)
        return static_cast<DWORD>(wide.size() + 1);
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return static_cast<DWORD>(wide.size());
}

LPCWSTR GetCommandLineW()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The line is built once under the lock. The pointer stays valid until SetProcessArguments
    // replaces the string.
    if (!g_commandLineSet) {
        g_commandLine = JoinArguments(ArgumentsFromProc());
        g_commandLineSet = true;
    }
    return g_commandLine.c_str();
}

void SetProcessArguments(const std::vector<std::string>& argv)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_commandLine = JoinArguments(argv);
    g_commandLineSet = true;
}

}  // namespace win32
