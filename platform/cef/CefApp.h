/*
 * Declares the application object and the process handlers the library asks it for. Every method
 * has a default that does nothing, returns null or returns false, so a client overrides only the
 * calls it needs.
 */
#pragma once
// The application object handed to the library, and the process handlers it gives.

#include "CefBase.h"
#include "CefBrowser.h"
#include "CefCommandLine.h"
#include "CefProcessMessage.h"
#include "CefString.h"
#include "CefV8.h"

namespace cef {

// The values are 0 to 2 in this order; LogProxyAnswer uses them as indexes into its names.
enum cef_proxy_type_t {
    CEF_PROXY_TYPE_DIRECT = 0,
    CEF_PROXY_TYPE_NAMED,
    CEF_PROXY_TYPE_PAC_STRING,
};

struct CefProxyInfo {
    // Defaults to a direct connection with an empty list.
    cef_proxy_type_t proxyType = CEF_PROXY_TYPE_DIRECT;
    CefString proxyList;
};

class CefProxyHandler : public virtual CefBase {
public:
    // The default leaves proxyInfo as the caller made it.
    virtual void GetProxyForUrl(const CefString& url, CefProxyInfo& proxyInfo) {}
};

class CefSchemeRegistrar : public virtual CefBase {};
class CefResourceBundleHandler : public virtual CefBase {};

class CefBrowserProcessHandler : public virtual CefBase {
public:
    // Null by default, in which case LogProxyAnswer logs nothing.
    virtual CefRefPtr<CefProxyHandler> GetProxyHandler() { return nullptr; }
    virtual void OnContextInitialized() {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) {}
};

class CefRenderProcessHandler : public virtual CefBase {
public:
    virtual void OnRenderThreadCreated() {}
    virtual void OnWebKitInitialized() {}
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) {}
    virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {}
    virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context)
    {
    }
    virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context)
    {
    }
    // The node is null when the focus left every node.
    virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefDOMNode> node)
    {
    }
    // Returns true only when the handler took the message; the default takes none.
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message)
    {
        return false;
    }
};

// An app with no overrides gives the library no bundle handler, browser handler or renderer
// handler.
class CefApp : public virtual CefBase {
public:
    virtual void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) {}
    virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {}
    virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

}  // namespace cef
