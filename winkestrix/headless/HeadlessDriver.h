#pragma once
// Plays the page-driver script against the running program: page calls in a browser's
// page, events of the browsers and windows, each line once the one before has settled.
// Runs on a thread of its own.

#include "HeadlessScreen.h"
#include "PageDriverLine.h"
#include "PageDriverOutput.h"
#include "PageDriverScript.h"
#include "PlatformNames.h"

#include <functional>
#include <istream>
#include <map>
#include <string>

namespace winkestrix {

class HeadlessDriver {
public:
    HeadlessDriver(pagedriver::PageDriverOutput& out, HeadlessScreen& screen) : m_out(out), m_screen(screen) {}

    // The thread that runs the program's entry and its own message loop.
    void SetMainThread(DWORD thread) { m_mainThread = thread; }

    // An event of its own: gets the event's line and the browser it names; returns an
    // error text, or "" when it acted. Add before playing.
    using EventHandler = std::function<std::string(const Json::Value& fields, int browserId)>;
    void AddEvent(const std::string& name, EventHandler handler) { m_events[name] = std::move(handler); }

    // Waits for the main page, plays the script, then closes the main window as a
    // person would.
    void Play(std::istream& script);
    // A bad line, a bad event or a wait not met.
    bool ScriptFailed() const { return m_failed || m_outcome.badLines || m_outcome.timedOut; }

private:
    void Act(const pagedriver::Line& line);
    void Call(const pagedriver::CallLine& call);
    // An error text for a refused event, "" when it acted.
    std::string Event(const pagedriver::EventLine& event, int browserId);
    // The browser a line names ("browser", or "window":"login"), else the main one; 0 when none.
    int BrowserFor(const Json::Value& fields) const;
    void Settle();
    bool WaitForMainPage();
    void CloseMainWindow();

    pagedriver::PageDriverOutput& m_out;
    HeadlessScreen& m_screen;
    DWORD m_mainThread = 0;
    std::map<std::string, EventHandler> m_events;
    pagedriver::ScriptOutcome m_outcome;
    std::atomic<bool> m_failed{false};
};

}  // namespace winkestrix
