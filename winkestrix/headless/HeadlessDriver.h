#pragma once
// Plays the page-driver script against the running program: page calls in a browser's
// page, events of the browsers and windows, each line once the one before has settled.
// Runs on a thread of its own.

#include "HeadlessScreen.h"
#include "PageDriverLine.h"
#include "PageDriverOutput.h"
#include "PageDriverScript.h"
#include "PlatformNames.h"

#include <chrono>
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

    // How long the end of the script waits for running commands.
    void SetScriptEndWait(std::chrono::milliseconds wait) { m_scriptEndWait = wait; }

    // An event of its own: gets the event's line and the browser it names; returns why
    // it was refused, or "" when it acted. Add before playing.
    using EventHandler = std::function<std::string(const Json::Value& fields, int browserId)>;
    void AddEvent(const std::string& name, EventHandler handler) { m_events[name] = std::move(handler); }

    // Waits for the main page, plays the script, lets running commands finish, then
    // closes the main window as a person would.
    void Play(std::istream& script);
    // A bad line, a bad event, a wait not met, commands still running at the end.
    bool ScriptFailed() const { return m_failed || m_outcome.badLines || m_outcome.timedOut; }

private:
    // A call's arguments are let go as they become page values.
    pagedriver::ActOutcome Act(pagedriver::Line& line);
    pagedriver::ActOutcome Call(pagedriver::CallLine& call);
    // Takes apart the event's fields.
    pagedriver::ActOutcome Event(pagedriver::EventLine& event, int browserId);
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
    std::chrono::milliseconds m_scriptEndWait = pagedriver::kDefaultScriptEndWait;
};

}  // namespace winkestrix
