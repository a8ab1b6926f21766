#pragma once
// A named message with an argument list, sent between the browser and renderer sides.
// Sending copies it deep: the sender may change or reuse its message afterwards.

#include "CefBase.h"
#include "CefString.h"
#include "CefValues.h"

namespace cef {

enum CefProcessId {
    PID_BROWSER,
    PID_RENDERER,
};

class CefProcessMessage : public virtual CefBase {
public:
    static CefRefPtr<CefProcessMessage> Create(const CefString& name);
    static CefRefPtr<CefProcessMessage> Create(CefString&& name);  // a name handed over is not copied
    bool IsValid() const { return true; }
    CefRefPtr<CefProcessMessage> Copy() const;
    CefString GetName() const { return m_name; }
    CefRefPtr<CefListValue> GetArgumentList() const { return m_arguments; }

private:
    CefString m_name;
    CefRefPtr<CefListValue> m_arguments;
};

}  // namespace cef
