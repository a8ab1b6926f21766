// One load of a frame on the browser side, with the client's handlers told in the
// library's order: loading state, address, load start, the content (a resource
// handler, the text given, a file, or nothing for the web, which is out of reach
// here), then load end or load error.

#include "BrowserSide.h"

#include "CefAddress.h"
#include "CefScreen.h"
#include "CefTask.h"
#include "RendererSide.h"
#include "RuntimeState.h"
#include "ShellExecute.h"
#include "WideText.h"

#include <fstream>
#include <sstream>

namespace cef::detail {
namespace {

// What a successful load shows. Content from LoadString or a resource handler is marked generated
// and sent in the "load" record; file content is stored but not sent.
struct Loaded {
    std::string content;
    bool generated = false;  // from the text given or a resource handler: shown with the load
};

// Each getter is called on the client through a member pointer. No client gives null, so every
// handler below is checked before use.
template <class Handler>
CefRefPtr<Handler> HandlerOf(CefRefPtr<CefClient> client, CefRefPtr<Handler> (CefClient::*getter)())
{
    return client ? (client.get()->*getter)() : nullptr;
}

// Returns an empty string when ProcessRequest declines. The response, length and redirect are not
// used after GetResponseHeaders. The body is read in 4096-byte pieces until ReadResponse returns
// false or reads nothing, so 10000 bytes arrive as 4096, 4096 and 1808.
std::string ReadFromHandler(CefRefPtr<CefResourceHandler> handler, CefRefPtr<CefRequest> request)
{
    CefRefPtr<CefCallback> callback = new CefCallback;
    if (!handler->ProcessRequest(request, callback))
        return std::string();
    CefRefPtr<CefResponse> response = CefResponse::Create();
    std::int64_t length = -1;
    CefString redirect;
    handler->GetResponseHeaders(response, length, redirect);
    std::string content;
    char buffer[4096];
    int read = 0;
    while (handler->ReadResponse(buffer, sizeof(buffer), read, callback) && read > 0)
        content.append(buffer, static_cast<std::size_t>(read));
    return content;
}

// False only when the file cannot be opened; an empty file gives true and empty content.
bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream all;
    all << file.rdbuf();
    content = all.str();
    return true;
}

void LogProxyAnswer(const std::string& url)
{
    CefRefPtr<CefBrowserProcessHandler> handler = BrowserHandler();
    CefRefPtr<CefProxyHandler> proxies = handler ? handler->GetProxyHandler() : nullptr;
    if (!proxies)
        return;
    CefProxyInfo info;
    proxies->GetProxyForUrl(url, info);
    // Indexed by the proxy type's value: 0 direct, 1 named, 2 pac. A value outside that range is
    // logged as direct.
    const char* kinds[] = {"direct", "named", "pac"};
    const int kind = info.proxyType >= CEF_PROXY_TYPE_DIRECT && info.proxyType <= CEF_PROXY_TYPE_PAC_STRING
                         ? static_cast<int>(info.proxyType)
                         : 0;
    Log("proxy for " + url + ": " + kinds[kind] + (info.proxyList.empty() ? "" : " " + info.proxyList.ToString()));
}

}  // namespace

// Runs on the UI thread. The address is normalized first, so a plain path loads as a file address
// and the request carries that form.
void BrowserSideBrowser::Load(const std::string& frameName, CefRefPtr<CefRequest> request,
                              const LoadOptions& options)
{
    CefRefPtr<BrowserFrame> frame = FrameNamed(frameName);
    const bool main = frame->IsMain();
    const std::string url = NormalizeAddress(request->GetURL().ToString());
    request->SetURL(url);
    const std::string scheme = SchemeOf(url);
    CefRefPtr<CefDisplayHandler> display = HandlerOf(m_client, &CefClient::GetDisplayHandler);
    CefRefPtr<CefLoadHandler> loads = HandlerOf(m_client, &CefClient::GetLoadHandler);
    CefRefPtr<CefRequestHandler> requests = HandlerOf(m_client, &CefClient::GetRequestHandler);

    // Only the main frame reports loading state, here and again at the end.
    if (main && display)
        display->OnLoadingStateChange(this, true, CanGoBack(), CanGoForward());
    std::optional<std::pair<int, std::string>> failure = options.failure;
    // An unknown scheme with no given content and no preset failure asks the request handler
    // whether the system should open it. Either way, the load then fails with
    // ERR_UNKNOWN_URL_SCHEME.
    if (!failure && !options.content && !IsKnownScheme(scheme)) {
        bool allowOsExecution = false;
        if (requests)
            requests->OnProtocolExecution(this, url, allowOsExecution);
        Log("no handler for " + url + (allowOsExecution ? ": handed to the system" : ": refused"));
        if (allowOsExecution)
            win32::ShellExecuteW(nullptr, L"open", win32::Utf8ToWide(url).c_str(), nullptr, nullptr,
                                 win32::SW_SHOWNORMAL);
        failure = std::make_pair(static_cast<int>(ERR_UNKNOWN_URL_SCHEME), std::string("net::ERR_UNKNOWN_URL_SCHEME"));
    }
    // The address change and load start are reported even for a load that fails.
    frame->SetURL(url);
    if (display)
        display->OnAddressChange(this, frame.get(), url);
    if (loads)
        loads->OnLoadStart(this, frame.get());
    Log("load " + url + (main ? "" : " in frame " + frameName) + " (browser " + std::to_string(m_id) + ")");
    if (scheme == "http" || scheme == "https")
        LogProxyAnswer(url);

    Loaded loaded;
    if (!failure) {
        // The resource handler is asked only when no content is given and a request handler
        // exists.
        CefRefPtr<CefResourceHandler> handler =
            options.content || !requests ? nullptr : requests->GetResourceHandler(this, frame.get(), request);
        if (options.content) {
            loaded = {*options.content, true};
        } else if (handler) {
            loaded = {ReadFromHandler(handler, request), true};
        } else if (scheme == "file" && !ReadFile(FilePathOf(url), loaded.content)) {
            failure = std::make_pair(static_cast<int>(ERR_FILE_NOT_FOUND), std::string("net::ERR_FILE_NOT_FOUND"));
        }
    }

    Json::Value shown;
    shown["browser"] = m_id;
    shown["frame"] = frameName;
    shown["url"] = url;
    if (failure) {
        Log("load error " + std::to_string(failure->first) + " " + failure->second + " for " + url);
        shown["error"] = failure->first;
        shown["text"] = failure->second;
        Show("load", shown);
        if (loads)
            loads->OnLoadError(this, frame.get(), static_cast<cef_errorcode_t>(failure->first), failure->second, url);
    } else {
        // The frame stores the content before the renderer task is posted, so GetSource and
        // GetText see it.
        frame->SetContent(loaded.content);
        const int id = m_id;
        CefPostTask(TID_RENDERER,
                    CefCreateClosureTask([id, frameName, url] { RendererShowDocument(id, frameName, url); }));
        if (loaded.generated)
            shown["content"] = loaded.content;
        Show("load", shown);
        // Load end always reports status 200.
        if (loads)
            loads->OnLoadEnd(this, frame.get(), 200);
    }
    // History is updated before the loading state goes false, so CanGoBack and CanGoForward
    // already count the new entry.
    if (main) {
        if (!failure)
            FinishMainLoad(url, options.moveInHistory);
        if (display)
            display->OnLoadingStateChange(this, false, CanGoBack(), CanGoForward());
    }
}

}  // namespace cef::detail
