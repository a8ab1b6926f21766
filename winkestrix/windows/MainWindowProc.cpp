/*
 * Sets up and runs the main window. The title and class names come from localized strings, one
 * class helper serves both windows, and creation sizes the window from two numeric strings. On
 * WM_CREATE a handler is stored in the shared slot and a child browser is made. Later messages
 * look the browser up through that handler and skip their work while it is absent. Commands go
 * first to the shared handler, then to the demo actions, then to zoom, and destroying the window
 * ends the message loop.
 */
#include "Windows.h"

#include "ChildBrowser.h"
#include "DemoActions.h"
#include "MainWindowHandler.h"
#include "ProgramResources.h"
#include "ProgramState.h"
#include "WindowCommands.h"
#include "WindowPaint.h"

#include <cwchar>

namespace winkestrix {

std::wstring g_windowTitle;
std::wstring g_mainWindowClass;
std::wstring g_loginWindowClass;

namespace {

constexpr int kZoomIn = 32777;
constexpr int kZoomOut = 32778;
constexpr int kZoomReset = 32779;

// Parses a localized string as a base-10 number: "800" gives 800, and text with no leading digits
// gives 0.
int NumberString(UINT id) { return static_cast<int>(std::wcstol(LoadLocalizedString(id).c_str(), nullptr, 10)); }

CefRefPtr<CefBrowser> MainBrowser()
{
    CefRefPtr<MainWindowHandler> handler = g_mainHandler.load();
    return handler ? handler->GetBrowser() : nullptr;
}

LRESULT OnMainCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    CefRefPtr<MainWindowHandler> handler = g_mainHandler.load();
    if (HandleSharedCommand(window, command, handler.get()))
        return 0;
    CefRefPtr<CefBrowser> browser = MainBrowser();
    // Demo commands in this range are consumed even when no browser exists yet.
    if (command >= ID_TESTS_GETSOURCE && command <= ID_TESTS_DOMACCESS && IsDemoAction(command)) {
        if (browser)
            RunDemoAction(command, browser);
        return 0;
    }
    switch (command) {
    case kZoomIn:
        if (browser)
            ChangeZoom(browser, 0.5);
        return 0;
    case kZoomOut:
        if (browser)
            ChangeZoom(browser, -0.5);
        return 0;
    case kZoomReset:
        // Reset sets the level outright instead of stepping, so from 1.5 it goes straight to 0.0.
        if (browser)
            browser->GetHost()->SetZoomLevel(0.0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void LoadWindowStrings()
{
    g_windowTitle = LoadLocalizedString(IDS_APP_TITLE);
    g_mainWindowClass = LoadLocalizedString(IDS_MAIN_CLASS);
    g_loginWindowClass = LoadLocalizedString(IDS_LOGIN_CLASS);
}

ATOM RegisterProgramWindowClass(HINSTANCE instance, WNDPROC procedure, const std::wstring& className)
{
    WNDCLASSEXW windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one as a class background brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className.c_str();
    return RegisterClassExW(&windowClass);
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    return RegisterProgramWindowClass(instance, MainWindowProc, g_mainWindowClass);
}

bool CreateMainWindow(HINSTANCE instance, int showCommand)
{
    g_instance = instance;
    const int width = NumberString(IDS_MAIN_WIDTH);
    const int height = NumberString(IDS_MAIN_HEIGHT);
    // The style gives no sizing border and no maximize box; with x as CW_USEDEFAULT the system
    // picks the position and ignores y.
    const HWND window = CreateWindowW(g_mainWindowClass.c_str(), g_windowTitle.c_str(), WS_SYSMENU | WS_MINIMIZEBOX,
                                      CW_USEDEFAULT, 0, width, height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return false;
    g_mainWindow = window;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The handler is stored before the browser is created, so that MainBrowser can reach it
        // once the browser exists.
        CefRefPtr<MainWindowHandler> handler = new MainWindowHandler;
        g_mainHandler.store(handler);
        handler->SetWindowHandle(window);
        CreateChildBrowser(window, handler.get(), handler->StartUrl());
        return 0;
    }
    case WM_PAINT:
        PaintLoadingText(window, IDS_MAIN_LOADING);
        return 0;
    case WM_SIZE: {
        const HWND browserWindow = BrowserWindowOf(MainBrowser());
        // Skipped while minimized; otherwise a client rectangle of 0,0,800,600 gives the browser
        // 800 by 600.
        if (wParam != SIZE_MINIMIZED && browserWindow) {
            RECT rect;
            GetClientRect(window, &rect);
            HDWP positions = BeginDeferWindowPos(1);
            positions = DeferWindowPos(positions, browserWindow, nullptr, rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top, SWP_NOZORDER);
            EndDeferWindowPos(positions);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_SETFOCUS:
        // Focus is handed on by a posted message, so the browser's window receives it after this
        // call returns.
        if (const HWND browserWindow = BrowserWindowOf(MainBrowser()))
            PostMessageW(browserWindow, WM_SETFOCUS, wParam, 0);
        return 0;
    case WM_ERASEBKGND:
        if (BrowserWindowOf(MainBrowser()))
            return 0;  // the browser covers the window
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
        // The handler is told first and then the host, before the default handling destroys the
        // window.
        if (CefRefPtr<MainWindowHandler> handler = g_mainHandler.load())
            handler->WindowClosing();
        if (CefRefPtr<CefBrowser> browser = MainBrowser())
            browser->GetHost()->ParentWindowWillClose();
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
        // Quitting makes GetMessageW in wWinMain return zero, which ends the program's own loop
        // with status 0.
        PostQuitMessage(0);
        return 0;
    case WM_COMMAND:
        return OnMainCommand(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace winkestrix
