/*
 * Creates process messages that each hold a name and an empty argument list of their own; Copy
 * duplicates the list, so the two messages never share arguments.
 */
#include "CefProcessMessage.h"

#include <utility>

namespace cef {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name)
{
    // Copies the name, then uses the moving overload so both overloads build the message the same
    // way.
    return Create(CefString(name));
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(CefString&& name)
{
    CefRefPtr<CefProcessMessage> message = new CefProcessMessage;
    message->m_name = std::move(name);
    message->m_arguments = CefListValue::Create();
    return message;
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const
{
    CefRefPtr<CefProcessMessage> copy = new CefProcessMessage;
    copy->m_name = m_name;
    copy->m_arguments = m_arguments->Copy();
    return copy;
}

}  // namespace cef
