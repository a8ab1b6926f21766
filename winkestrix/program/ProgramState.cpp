/*
 * Holds the process-wide window handles, the start directory and the log path. The log path has
 * its own mutex, and every logged line and error line first passes WithoutServiceTokens.
 */
#include "ProgramState.h"

#include "ServiceTokens.h"
#include "WholeWrite.h"

#include <mutex>
#include <unistd.h>

namespace winkestrix {

std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<HWND> g_loginWindow{nullptr};
std::atomic<HINSTANCE> g_instance{nullptr};
std::string g_startDirectory;

namespace {
std::mutex g_logMutex;
std::string g_logPath;
}  // namespace

std::string GetStartDirectory() { return g_startDirectory; }

void ReadStartDirectory()
{
    // Asked with no buffer, the size includes the NUL. The filled call returns the length without
    // it, so only a length under needed means the whole path fit.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(needed, L'\0');
    const DWORD length = needed ? GetCurrentDirectoryW(needed, directory.data()) : 0;
    g_startDirectory = length > 0 && length < needed ? WideToUtf8(directory.substr(0, length)) : std::string();
}

std::string ProgramFolder()
{
    const std::string program = WideToUtf8(ModuleFileName());
    // A path with no '/' gives an empty folder.
    const std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

void SetProgramLog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logPath = path;
}

void LogLine(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Until SetProgramLog sets a path, lines are dropped.
    if (g_logPath.empty())
        return;
    AppendWhole(g_logPath, "winkestrix: " + WithoutServiceTokens(text) + "\n");
}

void ErrorLine(const std::string& text) { WriteWhole(STDERR_FILENO, WithoutServiceTokens(text) + "\n"); }

}  // namespace winkestrix
