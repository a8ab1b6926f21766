/*
 * Runs the login window. On creation it stores the current service's login handler in the shared
 * slot and embeds a browser at the login start address. Later messages reach that browser through
 * the handler, which may not have one yet. Shared commands go to the common handler, and closing
 * finishes the login before the browser's host is told.
 */
#include "Windows.h"

#include "ChildBrowser.h"
#include "LoginWindow.h"
#include "ProgramResources.h"
#include "ProgramState.h"
#include "WindowCommands.h"
#include "WindowPaint.h"

namespace winkestrix {
namespace {

CefRefPtr<CefBrowser> LoginBrowser()
{
    CefRefPtr<LoginWindowHandler> handler = g_loginHandler.load();
    return handler ? handler->GetBrowser() : nullptr;
}

}  // namespace

ATOM RegisterLoginWindowClass(HINSTANCE instance)
{
    return RegisterProgramWindowClass(instance, LoginWindowProc, g_loginWindowClass);
}

LRESULT LoginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The handler is stored and bound to the window before the browser is made, so later
        // messages can find the handler.
        CefRefPtr<LoginWindowHandler> handler = LoginHandlerFor(g_currentService);
        g_loginHandler.store(handler);
        handler->SetWindowHandle(window);
        CreateChildBrowser(window, handler.get(), LoginStartAddress());
        return 0;
    }
    case WM_PAINT:
        PaintLoadingText(window, IDS_LOGIN_LOADING);
        return 0;
    case WM_SETFOCUS:
        if (const HWND browserWindow = BrowserWindowOf(LoginBrowser()))
            PostMessageW(browserWindow, WM_SETFOCUS, wParam, 0);
        return 0;
    case WM_ERASEBKGND:
        if (LoginBrowser())
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
        FinishLogin();
        if (CefRefPtr<CefBrowser> browser = LoginBrowser())
            browser->GetHost()->ParentWindowWillClose();
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
        // Only the global is cleared; unlike the main window, destroying this window does not end
        // the message loop.
        g_loginWindow = nullptr;
        return 0;
    case WM_COMMAND:
        if (HandleSharedCommand(window, LOWORD(wParam), g_loginHandler.load().get()))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace winkestrix
