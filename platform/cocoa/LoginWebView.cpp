/*
 * LoginWebView keeps two addresses: m_provisional for the load under way and m_address for the
 * committed page. Each page-side call updates them and then calls the delegate. A delegate call
 * may close the window, which clears the view's delegate. So calls that go on after a delegate
 * call save the delegate pointer first and compare it afterwards. The default delegate calls pass
 * these addresses to Heard.
 */
#include "LoginWebView.h"

namespace cocoa {

void LoginWebViewDelegate::DidCommitLoadForFrame(LoginWebView& view)
{
    Heard("didCommitLoadForFrame", view.MainFrameAddress());
}

void LoginWebViewDelegate::DidFinishLoadForFrame(LoginWebView& view)
{
    Heard("didFinishLoadForFrame", view.MainFrameAddress());
}

// The frame closes for the load not yet committed, so the provisional address is the one reported.
void LoginWebViewDelegate::WillCloseFrame(LoginWebView& view) { Heard("willCloseFrame", view.ProvisionalAddress()); }

void LoginWebView::LoadRequest(const std::string& url)
{
    Json::Value fields;
    fields["action"] = "load";
    // Only the shown line goes through the display function; m_provisional keeps the raw address,
    // secrets included.
    fields["url"] = Displayed(url);
    m_ui.Show(m_kind, fields);
    m_provisional = url;
    if (m_delegate)
        m_delegate->DidStartProvisionalLoadForFrame(*this);
}

void LoginWebView::ServerRedirect(const std::string& url)
{
    // Nothing is shown and MainFrameAddress stays on the old page until FinishLoad commits the new
    // target.
    m_provisional = url;
    if (m_delegate)
        m_delegate->DidReceiveServerRedirectForProvisionalLoadForFrame(*this);
}

void LoginWebView::ClientRedirect(const std::string& url)
{
    LoginWebViewDelegate* delegate = m_delegate;
    if (delegate == nullptr)
        return;
    // Told before the new load starts; the delegate may close the window here.
    delegate->WillPerformClientRedirectToURL(*this, url);
    // If the delegate closed the window during the call, the view's delegate is now null and the
    // redirect target is not recorded.
    if (m_delegate == delegate)
        m_provisional = url;
}

void LoginWebView::FinishLoad(const std::string& url)
{
    // Empty keeps the load under way: after ServerRedirect("b"), FinishLoad("") commits "b".
    if (!url.empty())
        m_provisional = url;
    // The commit is recorded even with no delegate to tell.
    m_address = m_provisional;
    if (m_delegate == nullptr)
        return;
    LoginWebViewDelegate* delegate = m_delegate;
    delegate->DidCommitLoadForFrame(*this);
    // Committing may have closed the window; a closed view has no delegate left.
    if (m_delegate == delegate)
        delegate->DidFinishLoadForFrame(*this);
}

void LoginWebView::CloseFrame(const std::string& url)
{
    if (!url.empty())
        m_provisional = url;
    if (m_delegate)
        m_delegate->WillCloseFrame(*this);
}

void LoginWebView::ReceiveTitle(const std::string& title)
{
    if (m_delegate)
        m_delegate->DidReceiveTitle(*this, title);
}

void LoginWebView::FailLoad(const std::string& error)
{
    if (m_delegate)
        m_delegate->DidFailLoadWithError(*this, error);
}

}  // namespace cocoa
