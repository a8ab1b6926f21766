#pragma once
// Render-side delegates see the renderer's events before the page's callbacks do.

#include "PlatformNames.h"

#include <functional>
#include <set>

namespace winkestrix {

class BrowserApp;

class RenderSideDelegate : public virtual CefBase {
public:
    virtual void OnWebKitInitialized(CefRefPtr<BrowserApp> app) {}
    virtual void OnContextCreated(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context)
    {
    }
    virtual void OnContextReleased(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context)
    {
    }
    virtual void OnFocusedNodeChanged(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame> frame, CefRefPtr<CefDOMNode> node)
    {
    }
    // True when the delegate handled the message.
    virtual bool OnProcessMessageReceived(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser,
                                          CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message)
    {
        return false;
    }
};

// Browser-side delegates: the application forwards its browser-process events to them.
class BrowserSideDelegate : public virtual CefBase {
public:
    virtual void OnContextInitialized(CefRefPtr<BrowserApp> app) {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<BrowserApp> app, CefRefPtr<CefCommandLine> commandLine) {}
};

// Delegate sets, ordered by object address.
template <class Delegate>
struct ByAddress {
    bool operator()(const CefRefPtr<Delegate>& a, const CefRefPtr<Delegate>& b) const
    {
        return std::less<Delegate*>()(a.get(), b.get());
    }
};
using RenderDelegateSet = std::set<CefRefPtr<RenderSideDelegate>, ByAddress<RenderSideDelegate>>;
using BrowserDelegateSet = std::set<CefRefPtr<BrowserSideDelegate>, ByAddress<BrowserSideDelegate>>;

}  // namespace winkestrix
