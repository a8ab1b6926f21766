#pragma once
// The application object the program hands to the browser library in every process. In
// the renderer it publishes the page's app object, carries the page's messages to the
// browser side and delivers the browser side's messages to the callbacks the page set;
// in the browser it names the cookie schemes and answers proxy queries.

#include "PlatformNames.h"
#include "RenderSideDelegate.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace winkestrix {

class BrowserApp : public CefApp,
                   public CefBrowserProcessHandler,
                   public CefProxyHandler,
                   public CefRenderProcessHandler {
public:
    // (message name, browser identifier) to the context and function the page gave.
    using PageCallbackMap =
        std::map<std::pair<std::string, int>, std::pair<CefRefPtr<CefV8Context>, CefRefPtr<CefV8Value>>>;

    BrowserApp();

    void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override
    {
    }
    void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {}
    CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() override { return nullptr; }
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

    CefRefPtr<CefProxyHandler> GetProxyHandler() override { return this; }
    void OnContextInitialized() override;
    void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) override;

    // Every address gets the current proxy choice.
    void GetProxyForUrl(const CefString& url, CefProxyInfo& proxyInfo) override;

    void OnRenderThreadCreated() override {}
    void OnWebKitInitialized() override;
    void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {}
    void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override {}
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    // Every page callback registered in the released context goes.
    void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;
    void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefDOMNode> node) override;
    // Offered to the render-side delegates first, then to the page's callback for the
    // name in this browser while its frame shows the program's page; true when one took
    // it (the callback by returning true).
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    // A second registration for the same name and browser is ignored.
    void AddPageCallback(const std::string& name, int browserId, CefRefPtr<CefV8Context> context,
                         CefRefPtr<CefV8Value> function);
    // False when there was none.
    bool RemovePageCallback(const std::string& name, int browserId);

    // The proxy choice, set from the command line before the library starts.
    void SetProxyChoice(int proxyType, const CefString& proxyConfig);

    // Whether an address shows the program's own page, set before the library starts.
    // Only frames that show it reach the page's natives and get the browser side's
    // messages; without a test no frame does.
    using PageTest = std::function<bool(const std::string& address)>;
    void SetOwnPageTest(PageTest isOwnPage) { m_isOwnPage = std::move(isOwnPage); }
    bool ShowsOwnPage(CefRefPtr<CefFrame> frame) const;

private:
    int m_proxyType = CEF_PROXY_TYPE_DIRECT;
    CefString m_proxyConfig;
    PageCallbackMap m_pageCallbacks;
    BrowserDelegateSet m_browserDelegates;
    RenderDelegateSet m_renderDelegates;
    std::vector<CefString> m_cookieableSchemes;
    PageTest m_isOwnPage;
};

}  // namespace winkestrix
