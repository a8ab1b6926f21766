#pragma once
// The natives behind the page's app object: sendMessage, setMessageCallback and
// removeMessageCallback. A call it does not accept throws "Invalid method arguments"; a
// call from a frame that does not show the program's page is logged and refused.

#include "BrowserApp.h"

namespace winkestrix {

class AppExtensionHandler : public CefV8Handler {
public:
    explicit AppExtensionHandler(CefRefPtr<BrowserApp> app) : m_app(app) {}
    // Always handled; a refused call leaves its exception text.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;

private:
    CefRefPtr<BrowserApp> m_app;
};

}  // namespace winkestrix
