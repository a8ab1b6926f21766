/*
 * Keeps every window and window class in one process-wide registry guarded by a single mutex, and
 * implements the window calls over it. Each call holds the lock only while reading or changing
 * records. It releases the lock before running window procedures, sending messages or calling the
 * observer, since those may call back in and the mutex is not recursive. A paint request reaches
 * the owning thread's queue through NotifyPaint, and NextWindowToPaint finds the window again.
 * BeginPaint, TextOutW and EndPaint then collect the text of one paint into the window's state,
 * which DescribeWindow copies out.
 */
#include "Window.h"

#include "LastError.h"
#include "MessageQueue.h"
#include "WideText.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace win32 {
namespace {

// needsPaint starts true so a window's first showing gets painted. destroying covers the span from
// WM_DESTROY to removal, hiding the window from painting and making a repeated DestroyWindow
// return at once. painting gathers TextOutW output until EndPaint publishes it.
struct WindowRecord {
    WindowState state;
    WNDPROC procedure = nullptr;
    UINT classStyle = 0;
    bool needsPaint = true;
    bool destroying = false;
    std::vector<PaintedText> painting;
};

struct ClassRecord {
    WNDCLASSEXW windowClass;
    ATOM atom = 0;
};

// Handles and atoms come from counters that only grow, so none is reused. The first window gets
// 0x104, since each window adds 4, and the first class atom is 0xC001. Likewise, lastZ gives each
// raise a higher zOrder than any before it.
struct Registry {
    std::mutex mutex;
    std::map<HWND, WindowRecord> windows;
    std::map<std::wstring, ClassRecord> classes;
    std::uintptr_t lastHandle = 0x100;
    ATOM lastAtom = 0xC000;
    unsigned lastZ = 0;
    WindowObserver observer;
};

Registry& Windows()
{
    // The registry is allocated and never deleted, so it stays usable while static objects are
    // destroyed at exit.
    static auto* registry = new Registry;  // windows of ending threads are forgotten late
    return *registry;
}

// The caller must hold the registry mutex. The pointer stays valid only while the mutex is held,
// since erasing a window frees its record.
WindowRecord* Find(HWND window)
{
    const auto found = Windows().windows.find(window);
    return found == Windows().windows.end() ? nullptr : &found->second;
}

// The observer is copied under the lock and the copy is called outside it. An observer may
// therefore call DescribeWindow or other locking functions without deadlock.
void Notify(HWND window, WindowChange change)
{
    WindowObserver observer;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        observer = Windows().observer;
    }
    if (observer)
        observer(window, change);
}

struct DeferredMove {
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};
// The HDWP handed out points to this list, which the caller owns until EndDeferWindowPos deletes
// it.
struct DeferList {
    std::vector<DeferredMove> moves;
};

// Width goes in the low word and height in the high word, each cut to 16 bits, so a 640 by 480
// rect gives 0x01E00280.
LPARAM SizeParam(const RECT& rect)
{
    return MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top));
}

}  // namespace

namespace detail {

DWORD WindowOwner(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    return record ? record->state.thread : 0;
}

// Map order is handle order, so this returns the oldest of the thread's visible windows that need
// paint and are not being destroyed, or null when there is none.
HWND NextWindowToPaint(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    for (const auto& [handle, record] : Windows().windows)
        if (record.state.thread == threadId && record.needsPaint && record.state.visible && !record.destroying)
            return handle;
    return nullptr;
}

LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The request is handled here instead of by the procedure: it arrives on the child's own
    // thread, where DestroyWindow accepts it.
    if (message == kDestroyRequest)
        return DestroyWindow(window);
    // The procedure pointer is copied under the lock and called after release, so the procedure
    // can call back into the registry. An unknown window yields 0.
    WNDPROC procedure = nullptr;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        if (const WindowRecord* record = Find(window))
            procedure = record->procedure;
    }
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

void ForgetThreadWindows(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    auto& windows = Windows().windows;
    // erase returns the next iterator, which keeps the loop valid. These windows are dropped
    // without WM_DESTROY or any observer notice.
    for (auto it = windows.begin(); it != windows.end();)
        it = it->second.state.thread == threadId ? windows.erase(it) : std::next(it);
}

}  // namespace detail

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const std::wstring name = windowClass->lpszClassName;
    if (Windows().classes.count(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassRecord record;
    // The class name lives on as the map key, while the menu name is not kept at all.
    record.windowClass = *windowClass;
    record.windowClass.lpszClassName = nullptr;  // the caller's text need not live on
    record.windowClass.lpszMenuName = nullptr;
    record.atom = ++Windows().lastAtom;
    Windows().classes[name] = record;
    return record.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    // This returns TRUE only when the class existed. Windows already created keep the procedure
    // and style they copied from it.
    return className != nullptr && Windows().classes.erase(className) == 1 ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    // Only x is tested, so y becomes 0 whatever it held. Likewise width alone decides, and height
    // becomes 480.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    HWND handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        // A null class name counts as not found, so no wstring is built from null.
        const auto found = className ? Windows().classes.find(className) : Windows().classes.end();
        if (found == Windows().classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent != nullptr && Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        WindowRecord record;
        record.procedure = found->second.windowClass.lpfnWndProc;
        record.classStyle = found->second.windowClass.style;
        record.state.className = className;
        record.state.title = WideToUtf8(windowName ? windowName : L"");
        record.state.style = style;
        record.state.parent = parent;
        // Negative sizes clamp to zero in the stored rect, while CREATESTRUCTW below still carries
        // the values as given.
        record.state.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        record.state.visible = (style & WS_VISIBLE) != 0;
        record.state.zOrder = ++Windows().lastZ;
        record.state.thread = GetCurrentThreadId();
        Windows().lastHandle += 4;
        handle = reinterpret_cast<HWND>(Windows().lastHandle);
        Windows().windows[handle] = record;
    }
    detail::CurrentQueue();  // posts to the new window need its thread's queue
    // The observer hears Created before WM_CREATE runs. A window that WM_CREATE refuses is
    // therefore reported Created and then Destroyed.
    Notify(handle, WindowChange::Created);

    CREATESTRUCTW create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // The lock is not held here, so WM_CREATE may create children, set the title or destroy the
    // window.
    if (detail::CallWindowProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    RECT rect;
    // GetWindowRect fails if WM_CREATE already destroyed the window, which skips WM_SIZE. For a
    // CW_USEDEFAULT window, WM_SIZE carries 640 in the low word and 480 in the high.
    if (GetWindowRect(handle, &rect))
        SendMessageW(handle, WM_SIZE, SIZE_RESTORED, SizeParam(rect));
    // The WM_SIZE handler may also have destroyed the window, hence this last check.
    return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (record->state.thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A reentrant call, such as DestroyWindow from inside WM_DESTROY, ends here with TRUE and
        // leaves the work to the first call.
        if (record->destroying)
            return TRUE;
        record->destroying = true;
    }
    // The record stays in the map during WM_DESTROY, so the procedure can still query its window.
    detail::CallWindowProcedure(window, WM_DESTROY, 0, 0);

    // Children are gathered under the lock but destroyed after it is released, since destroying
    // sends messages and locks again. Recursion handles grandchildren the same way.
    std::vector<std::pair<HWND, DWORD>> children;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        for (const auto& [handle, record] : Windows().windows)
            if (record.state.parent == window)
                children.emplace_back(handle, record.state.thread);
    }
    // A child owned by another thread gets kDestroyRequest, which CallWindowProcedure turns into
    // DestroyWindow on that thread.
    for (const auto& [child, thread] : children) {
        if (thread == GetCurrentThreadId())
            DestroyWindow(child);
        else
            SendMessageW(child, detail::kDestroyRequest, 0, 0);
    }
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        // The window is erased only after its children, so each child's WM_DESTROY still finds the
        // parent.
        Windows().windows.erase(window);
    }
    Notify(window, WindowChange::Destroyed);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    return Find(window) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    return record && record->state.visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    return record && record->state.minimized ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    return record ? record->state.parent : nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    // The process id is always reported as 1. The result is the owning thread, or 0 for an unknown
    // window.
    if (processId)
        *processId = 1;
    return detail::WindowOwner(window);
}

BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible = false, minimizedNow = false, restoredNow = false;
    RECT rect;
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        WindowState& state = record->state;
        wasVisible = state.visible;
        // A hidden window given SW_SHOWMINIMIZED becomes visible and minimized, is marked for
        // paint, and gets WM_SIZE with SIZE_MINIMIZED and lParam 0. The default case covers
        // SW_SHOW, which leaves minimized as it was.
        switch (command) {
        case SW_HIDE:
            state.visible = false;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            state.visible = true;
            minimizedNow = !state.minimized;
            state.minimized = true;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            state.visible = true;
            restoredNow = state.minimized;
            state.minimized = false;
            break;
        default:
            state.visible = true;
            break;
        }
        // Showing a window that was already visible and not restored leaves needsPaint untouched.
        if (state.visible && (!wasVisible || restoredNow))
            record->needsPaint = true;
        rect = state.rect;
        thread = state.thread;
    }
    Notify(window, WindowChange::Shown);
    if (minimizedNow)
        SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
    if (restoredNow)
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, SizeParam(rect));
    // This runs for every command, SW_HIDE included; NextWindowToPaint then skips hidden windows.
    detail::NotifyPaint(thread);
    return wasVisible ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    WindowRecord* record = Find(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only zOrder changes; no observer call or message follows.
    record->state.zOrder = ++Windows().lastZ;
    return TRUE;
}

// insertAfter is ignored, and any call without SWP_NOZORDER raises the window to the top.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    bool resized = false, redraw = false, minimized = false;
    RECT rect;
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT& current = record->state.rect;
        const int oldWidth = current.right - current.left, oldHeight = current.bottom - current.top;
        // With SWP_NOSIZE the size is kept even across a move. For example, {10,10,110,60} moved
        // to 50,20 becomes {50,20,150,70}, resized stays false, and no WM_SIZE is sent.
        const int newWidth = (flags & SWP_NOSIZE) ? oldWidth : std::max(width, 0);
        const int newHeight = (flags & SWP_NOSIZE) ? oldHeight : std::max(height, 0);
        if (!(flags & SWP_NOMOVE)) {
            current.left = x;
            current.top = y;
        }
        current.right = current.left + newWidth;
        current.bottom = current.top + newHeight;
        resized = newWidth != oldWidth || newHeight != oldHeight;
        if (!(flags & SWP_NOZORDER))
            record->state.zOrder = ++Windows().lastZ;
        // A resize repaints only for classes with CS_HREDRAW or CS_VREDRAW, and a pure move never
        // repaints.
        redraw = resized && (record->classStyle & (CS_HREDRAW | CS_VREDRAW));
        if (redraw)
            record->needsPaint = true;
        minimized = record->state.minimized;
        rect = current;
        thread = record->state.thread;
    }
    if (resized) {
        Notify(window, WindowChange::Size);
        SendMessageW(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, SizeParam(rect));
    }
    if (redraw)
        detail::NotifyPaint(thread);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    // The repaint flag is ignored, and z-order is never changed.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HDWP BeginDeferWindowPos(int count)
{
    auto* list = new DeferList;
    // count is only a capacity hint, and a negative count reserves nothing.
    list->moves.reserve(static_cast<std::size_t>(std::max(count, 0)));
    return reinterpret_cast<HDWP>(list);
}

HDWP DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    if (positions == nullptr)
        return nullptr;
    reinterpret_cast<DeferList*>(positions)->moves.push_back({window, insertAfter, x, y, width, height, flags});
    return positions;
}

BOOL EndDeferWindowPos(HDWP positions)
{
    if (positions == nullptr)
        return FALSE;
    auto* list = reinterpret_cast<DeferList*>(positions);
    BOOL all = TRUE;
    // Moves apply in the order they were deferred. A failed move does not stop later ones but
    // makes the result FALSE. The list is freed afterwards, so positions must not be used again.
    for (const DeferredMove& move : list->moves)
        all &= SetWindowPos(move.window, move.insertAfter, move.x, move.y, move.width, move.height, move.flags);
    delete list;
    return all;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    if (record == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT& current = record->state.rect;
    *rect = record->state.minimized ? RECT{} : RECT{0, 0, current.right - current.left, current.bottom - current.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    if (record == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = record->state.rect;
    return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    std::string title = WideToUtf8(text ? text : L"");
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        record->state.title.swap(title);
    }
    Notify(window, WindowChange::Title);
    return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    // An unknown window reads as an empty title and returns 0.
    const std::wstring title = record ? Utf8ToWide(record->state.title) : L"";
    // At most bufferMax-1 wide characters are copied, followed by a terminator. For example,
    // "Hello" with bufferMax 4 yields "Hel" and returns 3.
    const std::size_t count = std::min<std::size_t>(title.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::wmemcpy(buffer, title.data(), count);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}

// The rect and erase arguments are ignored. The whole window is marked and the owning thread's
// queue is told.
BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr)
            return FALSE;
        record->needsPaint = true;
        thread = record->state.thread;
    }
    detail::NotifyPaint(thread);
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    bool paint = false;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        const WindowRecord* record = Find(window);
        if (record == nullptr)
            return FALSE;
        // WM_PAINT is sent synchronously, and only when a paint is pending and the window is
        // visible.
        paint = record->needsPaint && record->state.visible;
    }
    if (paint)
        SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    RECT client;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        WindowRecord* record = Find(window);
        if (record == nullptr)
            return nullptr;
        // needsPaint is cleared before WM_ERASEBKGND, so an invalidation made during this paint
        // survives for the next one.
        record->needsPaint = false;
        record->painting.clear();
        const RECT& current = record->state.rect;
        client = RECT{0, 0, current.right - current.left, current.bottom - current.top};
    }
    // The DC is the window handle itself, which TextOutW turns back into the window.
    HDC dc = reinterpret_cast<HDC>(window);
    const BOOL erased = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    if (paint) {
        paint->hdc = dc;
        // fErase is TRUE when the erase handler returned 0. DefWindowProcW answers 1, so by
        // default it is FALSE.
        paint->fErase = erased ? FALSE : TRUE;
        // rcPaint is always the full client size, even while minimized, unlike GetClientRect.
        paint->rcPaint = client;
    }
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return FALSE;
    // painted changes only here, so it always holds the last complete paint. The clear after the
    // move leaves painting empty whatever the moved-from vector held.
    record->state.painted = std::move(record->painting);
    record->painting.clear();
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length)
{
    if (text == nullptr || length < 0)
        return FALSE;
    std::lock_guard<std::mutex> lock(Windows().mutex);
    WindowRecord* record = Find(reinterpret_cast<HWND>(dc));
    if (record == nullptr)
        return FALSE;
    // length counts wide characters, so text needs no terminator, and length 0 records an empty
    // string.
    record->painting.push_back({x, y, std::wstring(text, static_cast<std::size_t>(length))});
    return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before the comparison with SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    // Default painting draws nothing: needsPaint is cleared and painted becomes empty.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

std::optional<WindowState> DescribeWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    const WindowRecord* record = Find(window);
    if (record == nullptr)
        return std::nullopt;
    // This returns a copy taken under the lock, so later changes to the window do not show in it.
    return record->state;
}

WindowObserver SetWindowObserver(WindowObserver observer)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    // The swap installs the new observer and hands back the old one. A Notify that already copied
    // the old observer may still call it once after this returns.
    std::swap(Windows().observer, observer);
    return observer;
}

}  // namespace win32
