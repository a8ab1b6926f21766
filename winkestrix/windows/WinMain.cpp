/*
 * Starts the program. After a minimum Windows version check, it lets the browser library take over
 * sub-process launches, then reads the start directory and switches, fills the library settings,
 * redirects the log and initializes the library. Only then are the window strings loaded, both
 * classes registered and the main window made. Either the program's own message loop or the
 * library's then runs until quit, and the library is shut down.
 */
#include "Windows.h"

#include "CefScreen.h"
#include "CommandLineSettings.h"
#include "HandlerPages.h"
#include "ProgramResources.h"
#include "ProgramState.h"
#include "ServiceTokens.h"

namespace winkestrix {

bool IsWindowsVersionSupported()
{
    // Each of the four version fields is compared as at least the wanted value.
    OSVERSIONINFOEXW wanted;
    wanted.dwMajorVersion = 5;
    wanted.dwMinorVersion = 1;
    wanted.wServicePackMajor = 3;
    wanted.wServicePackMinor = 0;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMINOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted,
                              VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR,
                              conditions) != FALSE;
}

int wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    if (!IsWindowsVersionSupported()) {
        const std::wstring text = LoadLocalizedString(IDS_VERSION_TEXT);
        const std::wstring caption = LoadLocalizedString(IDS_VERSION_CAPTION);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
        return kExitOldWindows;
    }
    g_mainWindow = nullptr;
    g_loginWindow = nullptr;
    const CefMainArgs mainArgs(instance);
    CefRefPtr<BrowserApp> app = new BrowserApp;
    // The start address is captured by value here, once, for the page test.
    app->SetOwnPageTest([start = ProgramStartAddress()](const std::string& address) { return ShowsPage(address, start); });
    const int subProcessStatus = CefExecuteProcess(mainArgs, app.get());
    // A non-negative status means this process was a library sub-process that has finished its
    // work.
    if (subProcessStatus >= 0)
        return subProcessStatus;

    ReadStartDirectory();
    ParseProcessCommandLine(0, nullptr);
    CefSettings settings;
    FillApplicationSettings(settings, app);
    // After the switches, so that none of them moves the log.
    const std::string logFile = ProgramFolder() + "/resource/debug.log";
    settings.log_file = logFile;
    SetProgramLog(logFile);
    // The login window's addresses carry tokens.
    cef::SetLogFilter(WithoutServiceTokens);
    if (!CefInitialize(mainArgs, settings, app.get())) {
        ErrorLine("winkestrix: the browser library cannot start: no thread could be started for it");
        return kExitNoLibrary;
    }

    LoadWindowStrings();
    RegisterMainWindowClass(instance);
    RegisterLoginWindowClass(instance);
    if (!CreateMainWindow(instance, showCommand)) {
        // The library is already running at this point, so it is shut down before exiting.
        LogLine("the main window could not be created");
        CefShutdown();
        return kExitNoMainWindow;
    }
    const HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_MAIN_ACCELERATORS));

    int result = 0;
    if (settings.multi_threaded_message_loop) {
        // The program's own loop; the library's UI thread runs beside it.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0)) {
            if (TranslateAcceleratorW(message.hwnd, accelerators, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // The loop ends on WM_QUIT, whose wParam carries the code given to PostQuitMessage, which
        // is 0 from the main window.
        result = static_cast<int>(message.wParam);
    } else {
        // On this path the result stays 0.
        CefRunMessageLoop();
    }
    CefShutdown();
    return result;
}

}  // namespace winkestrix
