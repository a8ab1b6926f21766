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
};

using MessageDelegateSet = std::set<CefRefPtr<ProcessMessageDelegate>, ByAddress<ProcessMessageDelegate>>;

// Adds the command dispatcher's delegate to the main window handler's set.
void AddCommandDelegate(MessageDelegateSet& delegates);

}  // namespace winkestrix
