#pragma once
// The program's process-wide state that the windows, the handlers and the commands
// share, and its own folder and log.

#include "PlatformNames.h"

#include <atomic>
#include <string>

namespace winkestrix {

// The main window, null until made; the open login window, null when none. Read from
// several threads.
extern std::atomic<HWND> g_mainWindow;
extern std::atomic<HWND> g_loginWindow;
// The program's instance, kept for making the login window later.
extern std::atomic<HINSTANCE> g_instance;
// The working directory at start-up (UTF-8, whole); empty when it could not be read.
// Set once, before the library starts.
extern std::string g_startDirectory;

std::string GetStartDirectory();
// Reads the working directory into g_startDirectory.
void ReadStartDirectory();

// The folder of the program's own file ("/" joins here where Windows has "\").
std::string ProgramFolder();

// The program's log is the library's log file (debug.log in the resource folder): the
// program adds its own lines to it. Like every line the program writes, they pass
// WithoutServiceTokens.
void SetProgramLog(const std::string& path);
void LogLine(const std::string& text);
// One line on standard error.
void ErrorLine(const std::string& text);

}  // namespace winkestrix
