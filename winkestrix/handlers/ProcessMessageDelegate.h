#pragma once
// A browser handler offers the process messages it receives to its delegates.

#include "PlatformNames.h"
#include "RenderSideDelegate.h"

#include <set>

namespace winkestrix {

class BrowserWindowHandler;

class ProcessMessageDelegate : public virtual CefBase {
public:
    // True when the delegate handled the message.
    virtual bool OnProcessMessageReceived(CefRefPtr<BrowserWindowHandler> handler, CefRefPtr<CefBrowser> browser,
                                          CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) = 0;
    // The handler's own browser closes: first while the backend channel is still open,
    // then once it has closed (a request under way has failed by then).
    virtual void BrowserClosing() {}
    virtual void BackendClosed() {}
};

using MessageDelegateSet = std::set<CefRefPtr<ProcessMessageDelegate>, ByAddress<ProcessMessageDelegate>>;

// Adds the command dispatcher's delegate to the main window handler's set.
void AddCommandDelegate(MessageDelegateSet& delegates);

}  // namespace winkestrix
