#pragma once
// The two built-in render-side delegates.

#include "RenderSideDelegate.h"

namespace winkestrix {

// Tells the browser side whether the focused node is editable, each time that changes.
class FocusDelegate : public RenderSideDelegate {
public:
    void OnFocusedNodeChanged(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefDOMNode> node) override;

private:
    bool m_lastNodeEditable = false;
};

// Echoes "reflect_" + X with one string back to the browser side as X.
class ReflectDelegate : public RenderSideDelegate {
public:
    bool OnProcessMessageReceived(CefRefPtr<BrowserApp> app, CefRefPtr<CefBrowser> browser,
                                  CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) override;
};

void CreateRenderSideDelegates(RenderDelegateSet& delegates);

}  // namespace winkestrix
