#include "Windows.h"

#include "CommandLineSettings.h"
#include "LoginWindow.h"
#include "ProgramResources.h"
#include "ProgramState.h"
#include "WindowCommands.h"
#include "WindowPaint.h"

namespace winkestrix {
namespace {

CefRefPtr<CefBrowser> LoginBrowser()
{
    CefRefPtr<LoginWindowHandler> handler = LoginHandler();
    return handler ? handler->GetBrowser() : nullptr;
}

}  // namespace

ATOM RegisterLoginWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = LoginWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = g_loginWindowClass.c_str();
    return RegisterClassExW(&windowClass);
}

LRESULT LoginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        CefRefPtr<LoginWindowHandler> handler = LoginHandlerFor(g_currentService);
        SetLoginHandler(handler);
        handler->SetWindowHandle(window);
        RECT client_area;
        GetClientRect(window, &client_area);
        CefWindowInfo info;
        info.SetAsChild(window, client_area);
        CefBrowserSettings browserSettings;
        FillBrowserSettings(browserSettings);
        CefBrowserHost::CreateBrowser(info, handler.get(), LoginStartAddress(), browserSettings);
        return 0;
    }
    case WM_PAINT:
        PaintLoadingText(window, IDS_LOGIN_LOADING);
        return 0;
    case WM_SETFOCUS:
        if (CefRefPtr<CefBrowser> browser = LoginBrowser())
            if (const HWND browserWindow = browser->GetHost()->GetWindowHandle())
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
        g_loginWindow = nullptr;
        return 0;
    case WM_COMMAND:
        if (HandleSharedCommand(window, LOWORD(wParam), LoginHandler().get()))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace winkestrix
