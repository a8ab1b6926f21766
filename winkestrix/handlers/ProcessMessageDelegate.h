#pragma once
// A browser handler offers the process messages it receives to its delegates.

#include "PlatformNames.h"
#include "RenderSideDelegate.h"

#include <set>
#include <string>
#include <vector>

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
    // The handler's window closes, before its browser does: what the page must still
    // hear goes out now. Any thread.
    virtual void WindowClosing() {}
    // The names of the page's commands still running. Any thread.
    virtual std::vector<std::string> RunningCommands() const { return {}; }
};

using MessageDelegateSet = std::set<CefRefPtr<ProcessMessageDelegate>, ByAddress<ProcessMessageDelegate>>;

// Adds the command dispatcher's delegate to the main window handler's set.
void AddCommandDelegate(MessageDelegateSet& delegates);

}  // namespace winkestrix
