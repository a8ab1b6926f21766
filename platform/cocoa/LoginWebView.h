#pragma once
// The WebView of a login window. It fetches nothing: a load shows the address it was
// asked for, and what the remote pages then do (redirects, a finished load, a frame
// about to close) is played from outside, as a browser engine would report it to the
// view's delegate. Main thread only.

#include <functional>
#include <string>

#include "UiSink.h"

namespace cocoa {

class LoginWebView;

// The frame-load, resource-load and UI delegate calls the login code hears, for the
// main frame. Any of them may close the window (which takes the delegate away); the
// window may be released only after the call has returned. Each call, unless
// overridden, only tells Heard its name and, where it has one, the address, title or
// error it is about; an override that still wants that calls the base.
class LoginWebViewDelegate {
public:
    virtual ~LoginWebViewDelegate() = default;
    virtual void Heard(const std::string& /*call*/, const std::string& /*detail*/) {}

    virtual void DidStartProvisionalLoadForFrame(LoginWebView&) { Heard("didStartProvisionalLoadForFrame", ""); }
    virtual void DidReceiveServerRedirectForProvisionalLoadForFrame(LoginWebView&)
    {
        Heard("didReceiveServerRedirectForProvisionalLoadForFrame", "");
    }
    virtual void WillPerformClientRedirectToURL(LoginWebView&, const std::string&)
    {
        Heard("willPerformClientRedirectToURL", "");
    }
    virtual void DidCancelClientRedirectForFrame(LoginWebView&) { Heard("didCancelClientRedirectForFrame", ""); }
    virtual void DidCommitLoadForFrame(LoginWebView& view);
    virtual void DidChangeLocationWithinPageForFrame(LoginWebView&) { Heard("didChangeLocationWithinPageForFrame", ""); }
    virtual void DidClearWindowObject(LoginWebView&) { Heard("didClearWindowObject", ""); }
    virtual void DidReceiveTitle(LoginWebView&, const std::string& title) { Heard("didReceiveTitle", title); }
    virtual void DidFinishLoadForFrame(LoginWebView& view);
    virtual void DidFailProvisionalLoadWithError(LoginWebView&, const std::string& error)
    {
        Heard("didFailProvisionalLoadWithError", error);
    }
    virtual void DidFailLoadWithError(LoginWebView&, const std::string&) { Heard("didFailLoadWithError", ""); }
    virtual void WillCloseFrame(LoginWebView& view);
};

class LoginWebView {
public:
    // What the view shows goes to `ui` as `kind` lines.
    LoginWebView(UiSink& ui, std::string kind) : m_ui(ui), m_kind(std::move(kind)) {}
    LoginWebView(const LoginWebView&) = delete;
    LoginWebView& operator=(const LoginWebView&) = delete;

    void SetDelegate(LoginWebViewDelegate* delegate) { m_delegate = delegate; }
    // How an address reads where it is shown (a login hides its secrets there).
    void SetAddressDisplay(std::function<std::string(const std::string&)> display) { m_display = std::move(display); }
    std::string Displayed(const std::string& address) const { return m_display ? m_display(address) : address; }

    // loadRequest: on the main frame; shows "load", then the provisional load starts.
    void LoadRequest(const std::string& url);
    // The address of the committed page, and of the load under way.
    const std::string& MainFrameAddress() const { return m_address; }
    const std::string& ProvisionalAddress() const { return m_provisional; }

    // Page side: the server redirected the load under way to `url`.
    void ServerRedirect(const std::string& url);
    // The page moves itself to `url` (a script or a refresh): a new load starts.
    void ClientRedirect(const std::string& url);
    // The load of `url` (empty: the one under way) arrives and finishes.
    void FinishLoad(const std::string& url);
    // The frame is about to close for a load of `url` (empty: the one under way).
    void CloseFrame(const std::string& url);
    void ReceiveTitle(const std::string& title);
    void FailLoad(const std::string& error);

private:
    UiSink& m_ui;
    std::string m_kind;
    LoginWebViewDelegate* m_delegate = nullptr;
    std::function<std::string(const std::string&)> m_display;
    std::string m_address;
    std::string m_provisional;
};

}  // namespace cocoa
