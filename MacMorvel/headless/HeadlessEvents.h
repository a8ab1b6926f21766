#pragma once
// Acts on a page-driver line on the main thread: an `app` call from a frame, or a
// page event (load events, title, alert, context menu, panel answers, the diagnostic
// button, closing the window). More events can be added by name.

#include <functional>
#include <map>
#include <string>

#include "Controls.h"
#include "OpenPanel.h"
#include "PageDriverLine.h"
#include "PageDriverOutput.h"
#include "PageDriverScript.h"
#include "WebView.h"

class AppDelegate;

class HeadlessEvents {
public:
    // Gets the event's line (all its members), to read or take apart, and its frame.
    using EventHandler = std::function<pagedriver::ActOutcome(Json::Value& fields, cocoa::WebFrame& frame)>;

    HeadlessEvents(cocoa::WebView& webview, cocoa::PanelAnswers& panelAnswers, AppDelegate& delegate,
                   cocoa::Window& window);

    void AddEvent(const std::string& name, EventHandler handler);
    // A call's arguments are let go as they become page values.
    pagedriver::ActOutcome Act(pagedriver::Line& line);

private:
    cocoa::WebView& m_webview;
    std::map<std::string, EventHandler> m_events;
};
