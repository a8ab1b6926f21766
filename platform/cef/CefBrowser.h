#pragma once
// Browsers and frames, as both sides see them: the browser side (the UI thread's
// objects, with a host that owns the browser's window) and the renderer side (its own
// objects of the same identifiers, on the renderer thread).

#include "CefBase.h"
#include "CefProcessMessage.h"
#include "CefString.h"
#include "Win32Types.h"

#include <cstdint>
#include <vector>

namespace cef {

class CefBrowserHost;
class CefClient;
class CefRequest;
class CefStringVisitor;
class CefV8Context;
struct CefBrowserSettings;

class CefDOMNode : public virtual CefBase {
public:
    explicit CefDOMNode(bool editable) : m_editable(editable) {}
    bool IsEditable() const { return m_editable; }

private:
    bool m_editable;
};

class CefFrame : public virtual CefBase {
public:
    virtual bool IsValid() = 0;
    virtual bool IsMain() = 0;
    virtual CefString GetName() = 0;
    virtual std::int64_t GetIdentifier() = 0;
    virtual CefString GetURL() = 0;
    virtual CefRefPtr<class CefBrowser> GetBrowser() = 0;
    // Renderer side only: the frame's current context.
    virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
    // Loads happen later, on the UI thread; a plain file path loads as a file address.
    virtual void LoadURL(const CefString& url) = 0;
    // Shows the text as the document of the address.
    virtual void LoadString(const CefString& text, const CefString& url) = 0;
    virtual void LoadRequest(CefRefPtr<CefRequest> request) = 0;
    // The visitor gets the document's source (or its text), later, on the UI thread.
    virtual void GetSource(CefRefPtr<CefStringVisitor> visitor) = 0;
    virtual void GetText(CefRefPtr<CefStringVisitor> visitor) = 0;
    // No script runs here: the code is logged and shown.
    virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) = 0;
};

class CefBrowser : public virtual CefBase {
public:
    // Null on the renderer side.
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
    virtual bool IsPopup() = 0;
    virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
    // Null when there is no frame of that name.
    virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
    virtual bool CanGoBack() = 0;
    virtual void GoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void StopLoad() = 0;
    // To the other side: the browser side sends to PID_RENDERER (from any thread), the
    // renderer side to PID_BROWSER. The message is copied and arrives later, on the
    // receiving side's thread. False for the wrong target or a closed browser.
    virtual bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
};

struct CefWindowInfo {
    win32::DWORD style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    win32::HWND parent_window = nullptr;
    win32::HWND window = nullptr;  // the browser's own window, once made

    void SetAsChild(win32::HWND parent, const win32::RECT& rect)
    {
        style = win32::WS_CHILD | win32::WS_CLIPCHILDREN | win32::WS_TABSTOP | win32::WS_VISIBLE;
        parent_window = parent;
        x = rect.left;
        y = rect.top;
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
};

class CefBrowserHost : public virtual CefBase {
public:
    // Makes the browser later, on the UI thread, with the client as its handler; false
    // when the library does not run.
    static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                              const CefBrowserSettings& settings);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    // The parent is about to close; its window's destruction then closes the browser.
    virtual void ParentWindowWillClose() = 0;
    // As if the page closed itself: asks the client's life-span handler (DoClose).
    virtual void CloseBrowser() = 0;
    virtual win32::HWND GetWindowHandle() = 0;
    virtual double GetZoomLevel() = 0;
    virtual void SetZoomLevel(double level) = 0;
};

}  // namespace cef
