/*
 * Implements the two built-in render-side delegates and the function that puts one of each into a
 * delegate set. FocusDelegate tells the browser process whether the focused node is editable, but
 * only when that state changes. ReflectDelegate answers a prefixed message with a single string by
 * sending the string back under the unprefixed name.
 */
#include "RenderSideDelegates.h"

#include "BridgeNames.h"

#include <cstring>

namespace winkestrix {

void FocusDelegate::OnFocusedNodeChanged(CefRefPtr<BrowserApp>, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                         CefRefPtr<CefDOMNode> node)
{
    // A null node counts as not editable.
    const bool editable = node && node->IsEditable();
    // m_lastNodeEditable starts false, so focusing a plain node first sends nothing, while the
    // first editable node sends true.
    if (editable == m_lastNodeEditable)
        return;
    m_lastNodeEditable = editable;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kFocusedNodeChanged);
    message->GetArgumentList()->SetBool(0, editable);
    browser->SendProcessMessage(PID_BROWSER, message);
}

bool ReflectDelegate::OnProcessMessageReceived(CefRefPtr<BrowserApp>, CefRefPtr<CefBrowser> browser, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message)
{
    const std::string name = message->GetName().ToString();
    const std::size_t prefixLength = std::strlen(kReflectPrefix);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    // For example, "reflect_ready" carrying the one string "x" comes back as "ready" with "x". Any
    // other name, argument count or type is left for the next handler.
    if (name.compare(0, prefixLength, kReflectPrefix) != 0 || arguments->GetSize() != 1 ||
        arguments->GetType(0) != VTYPE_STRING)
        return false;
    CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create(name.substr(prefixLength));
    echo->GetArgumentList()->SetString(0, arguments->GetString(0));
    browser->SendProcessMessage(PID_BROWSER, echo);
    return true;
}

void CreateRenderSideDelegates(RenderDelegateSet& delegates)
{
    // The set is ordered by object address, so the order in which these two delegates see events
    // need not follow the order of these inserts.
    delegates.insert(new FocusDelegate);
    delegates.insert(new ReflectDelegate);
}

}  // namespace winkestrix
