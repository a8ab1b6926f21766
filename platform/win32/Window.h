#pragma once
// Window classes and windows. A window belongs to the thread that created it: its
// procedure runs there, for messages posted to it and for messages sent to it. Nothing
// is drawn; what a window shows (title, size, painted text) can be read back.

#include "Win32Types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct WNDCLASSEXW {
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// Registering a class name twice fails (ERROR_CLASS_ALREADY_EXISTS), as on Windows.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Sends WM_CREATE (a result of -1 destroys the window again and gives null), then WM_SIZE.
// CW_USEDEFAULT places the window at 0,0 and gives it 640 by 480.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
// Only the owning thread destroys a window. WM_DESTROY goes to the window, then its
// children are destroyed (on their own threads); afterwards the handle is invalid.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
HWND GetParent(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Minimizing sends WM_SIZE with SIZE_MINIMIZED; restoring sends SIZE_RESTORED with the
// client size. Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL BringWindowToTop(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL EndDeferWindowPos(HDWP positions);
// The client area has the window's size (there is no frame); zero while minimized.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax);

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);

// WM_CLOSE destroys the window; WM_SYSCOMMAND SC_CLOSE (the user closing it) sends
// WM_CLOSE; WM_PAINT validates; WM_ERASEBKGND answers 1; everything else 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a window shows, for the headless programs and tests.
struct PaintedText {
    int x = 0;
    int y = 0;
    std::wstring text;
};
struct WindowState {
    std::wstring className;
    std::string title;  // UTF-8, as it is kept: a long title costs a byte a byte, not a wide character
    DWORD style = 0;
    HWND parent = nullptr;
    RECT rect;  // position and size as last set
    bool visible = false;
    bool minimized = false;
    unsigned zOrder = 0;  // higher is nearer the top
    DWORD thread = 0;
    std::vector<PaintedText> painted;  // the text of the last complete paint
};
std::optional<WindowState> DescribeWindow(HWND window);

// Told of every window created, retitled, resized, shown or destroyed, on the thread
// that made the change. Returns the observer it replaces.
enum class WindowChange { Created, Title, Size, Shown, Destroyed };
using WindowObserver = std::function<void(HWND, WindowChange)>;
WindowObserver SetWindowObserver(WindowObserver observer);

}  // namespace win32
