/*
 * Serves as both the browser-process handler and the render-process handler for the browser
 * library, forwarding each event to its delegate sets. In the browser process it hands the cookie
 * schemes to the global manager once the context exists, and it answers every proxy query with the
 * stored proxy choice. In the renderer it registers the app extension when WebKit starts and keeps
 * the page callbacks in m_pageCallbacks, keyed by message name and browser identifier. Each
 * incoming message goes to the render-side delegates first, then to the matching page callback,
 * which runs inside its own context. ShowsOwnPage gates both the natives and the delivery to
 * callbacks.
 */
#include "BrowserApp.h"

#include "AppExtensionHandler.h"
#include "BridgeNames.h"
#include "ListConversion.h"
#include "RenderSideDelegates.h"

namespace winkestrix {

BrowserApp::BrowserApp()
{
    // The render-side delegates exist from construction, before any renderer event can reach them.
    // The cookie scheme list is only applied later, in OnContextInitialized.
    CreateRenderSideDelegates(m_renderDelegates);
    m_cookieableSchemes.push_back("http");
    m_cookieableSchemes.push_back("https");
}

void BrowserApp::OnContextInitialized()
{
    // The global cookie manager exists only once the context is initialized, so the http and https
    // list is handed over here and not in the constructor.
    CefCookieManager::GetGlobalManager()->SetSupportedSchemes(m_cookieableSchemes);
    for (const auto& delegate : m_browserDelegates)
        delegate->OnContextInitialized(this);
}

void BrowserApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine)
{
    for (const auto& delegate : m_browserDelegates)
        delegate->OnBeforeChildProcessLaunch(this, commandLine);
}

void BrowserApp::GetProxyForUrl(const CefString&, CefProxyInfo& proxyInfo)
{
    // m_proxyType holds a cef_proxy_type_t value as an int. When no configuration was set, the
    // proxy list is left as the library supplied it.
    proxyInfo.proxyType = static_cast<cef_proxy_type_t>(m_proxyType);
    if (!m_proxyConfig.empty())
        proxyInfo.proxyList = m_proxyConfig;
}

void BrowserApp::OnWebKitInitialized()
{
    // Registered once per renderer as WebKit starts, so every frame's context gets the app object,
    // foreign frames included; that is why each native call checks ShowsOwnPage.
    CefRegisterExtension(kAppExtensionName, kAppExtensionScript, new AppExtensionHandler(this));
    for (const auto& delegate : m_renderDelegates)
        delegate->OnWebKitInitialized(this);
}

void BrowserApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context)
{
    for (const auto& delegate : m_renderDelegates)
        delegate->OnContextCreated(this, browser, frame, context);
}

void BrowserApp::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context)
{
    for (const auto& delegate : m_renderDelegates)
        delegate->OnContextReleased(this, browser, frame, context);
    // Erases every callback whose stored context is the released one, whatever its name or
    // browser. Because erase returns the next iterator, the walk stays valid while entries are
    // removed.
    for (auto it = m_pageCallbacks.begin(); it != m_pageCallbacks.end();)
        it = it->second.first->IsSame(context) ? m_pageCallbacks.erase(it) : std::next(it);
}

void BrowserApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefDOMNode> node)
{
    for (const auto& delegate : m_renderDelegates)
        delegate->OnFocusedNodeChanged(this, browser, frame, node);
}

bool BrowserApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message)
{
    // The first delegate that returns true takes the message, and the page callbacks never see it.
    for (const auto& delegate : m_renderDelegates)
        if (delegate->OnProcessMessageReceived(this, browser, sourceProcess, message))
            return true;
    // With nothing registered, the message is left unhandled.
    if (m_pageCallbacks.empty())
        return false;
    // The lookup uses the exact message name and this browser's identifier, so a callback set in
    // another browser under the same name is not called.
    const auto found = m_pageCallbacks.find({message->GetName().ToString(), browser->GetIdentifier()});
    if (found == m_pageCallbacks.end())
        return false;
    // Held here: the callback may remove its own registration.
    const CefRefPtr<CefV8Context> context = found->second.first;
    const CefRefPtr<CefV8Value> function = found->second.second;
    // The callback's frame is tested again at delivery, not only at registration.
    if (!ShowsOwnPage(context->GetFrame()))
        return false;

    // V8 values can only be built and the function run inside its context. A context that cannot
    // be entered leaves the message unhandled.
    if (!context->Enter())
        return false;
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    // For example, a message "saved" with arguments (true, "a.png") calls the callback as
    // callback("saved", [true, "a.png"]).
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(arguments->GetSize()));
    CopyListToV8Array(arguments, array);
    const CefRefPtr<CefV8Value> result =
        function->ExecuteFunction(nullptr, {CefV8Value::CreateString(message->GetName()), array});
    // Any result other than boolean true counts as not handled, including the null result of a
    // function that threw.
    const bool handled = result && result->IsBool() && result->GetBoolValue();
    // This Exit pairs with the Enter above on every path that got past it.
    context->Exit();
    return handled;
}

void BrowserApp::AddPageCallback(const std::string& name, int browserId, CefRefPtr<CefV8Context> context,
                                 CefRefPtr<CefV8Value> function)
{
    // The stored context is what OnContextReleased compares against when it drops callbacks.
    m_pageCallbacks.insert({{name, browserId}, {context, function}});
}

bool BrowserApp::RemovePageCallback(const std::string& name, int browserId)
{
    // Erasing by key returns how many entries were removed, which for a map is 1 or 0.
    return m_pageCallbacks.erase({name, browserId}) == 1;
}

bool BrowserApp::ShowsOwnPage(CefRefPtr<CefFrame> frame) const
{
    // Returns false for a null frame or when no test was set; otherwise the test decides on the
    // frame's current address.
    return frame && m_isOwnPage && m_isOwnPage(frame->GetURL().ToString());
}

void BrowserApp::SetProxyChoice(int proxyType, const CefString& proxyConfig)
{
    m_proxyType = proxyType;
    m_proxyConfig = proxyConfig;
}

}  // namespace winkestrix
