#pragma once
// A browser's client: the handlers the browser side calls for it, on the UI thread.

#include "CefBase.h"
#include "CefBrowser.h"
#include "CefProcessMessage.h"

namespace cef {

class CefLifeSpanHandler : public virtual CefBase {
public:
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
    // True when the client closes the browser itself (by closing its window).
    virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};

class CefClient : public virtual CefBase {
public:
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message)
    {
        return false;
    }
};

}  // namespace cef
