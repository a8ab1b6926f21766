#pragma once
// The program's entry and its two top-level windows: the main window, whose browser
// shows the page, and the login window of the online services.

#include "FolderChooser.h"
#include "PlatformNames.h"

#include <string>

namespace winkestrix {

// The process's exit status: a library sub-process's own, 1 after the version message
// or when the browser library cannot start its threads, 4 when the main window cannot
// be made, else the message loop's.
int wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
constexpr int kExitOldWindows = 1;
constexpr int kExitNoLibrary = 1;
constexpr int kExitNoMainWindow = 4;

// Windows XP with service pack 3, or later.
bool IsWindowsVersionSupported();

// The window title and class names (strings 103, 109 and 110), loaded at start-up.
extern std::wstring g_windowTitle;
extern std::wstring g_mainWindowClass;
extern std::wstring g_loginWindowClass;
void LoadWindowStrings();

// Both classes: redrawn when resized, the arrow cursor, the window colour, no menu
// and no icons.
ATOM RegisterProgramWindowClass(HINSTANCE instance, WNDPROC procedure, const std::wstring& className);
ATOM RegisterMainWindowClass(HINSTANCE instance);
ATOM RegisterLoginWindowClass(HINSTANCE instance);
// True when the main window exists and is shown.
bool CreateMainWindow(HINSTANCE instance, int showCommand);
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LoginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On the UI thread: the browser's zoom level moves by the step; from any other thread
// the change is posted there.
void ChangeZoom(CefRefPtr<CefBrowser> browser, double step);

}  // namespace winkestrix
