#pragma once
// The program's configuration from its command line: the library's settings, the proxy
// choice and the settings of every browser the program makes.

#include "BrowserApp.h"
#include "PlatformNames.h"

namespace winkestrix {

// The process's command line, made once at start-up and kept to the end. While it is
// null the operations below do nothing.
extern CefRefPtr<CefCommandLine> g_commandLine;

// Makes g_commandLine from the process's whole command line (the arguments are not
// used: Windows gives the program its command line as one text).
void ParseProcessCommandLine(int argc, char** argv);

// The message loop mode, the cache folder and the application's proxy choice; the log
// file is left alone.
void FillApplicationSettings(CefSettings& settings, CefRefPtr<BrowserApp> app);

// Each browser setting from the switch of its name (dashes for underscores): a flag is
// set exactly when its switch is present, a text takes the switch's value.
void FillBrowserSettings(CefBrowserSettings& settings);

// The switches FillApplicationSettings and FillBrowserSettings read.
std::vector<std::string> LibrarySettingSwitches();

}  // namespace winkestrix
