#include "CefProcessMessage.h"

namespace cef {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name)
{
    CefRefPtr<CefProcessMessage> message = new CefProcessMessage;
    message->m_name = name;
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
