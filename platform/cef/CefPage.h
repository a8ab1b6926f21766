#pragma once
// What the page and the person in front of it do, for headless programs and tests. The
// renderer-side actions run page code in a browser's document or move its focus; the
// browser-side ones are what happens to a browser (a load, a new title, a console
// message, a key, a popup, a download...), each told to the client's handlers as the
// library would. Every call waits until its thread has done it; false (or none) when
// there is no such browser or the library does not run.

#include "CefBrowser.h"
#include "CefTask.h"
#include "CefV8.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cef::page {

// Runs the action on the renderer thread inside the current context of a frame: "" is
// the main frame, else a frame of that name or one showing that address. The action
// gets null when the frame has no document.
bool InFrame(int browserId, const std::string& frame, const std::function<void(CefRefPtr<CefV8Context>)>& action);
inline bool InMainFrame(int browserId, const std::function<void(CefRefPtr<CefV8Context>)>& action)
{
    return InFrame(browserId, "", action);
}

// The focus moves to a node (editable or not), or to none.
bool MoveFocus(int browserId, std::optional<bool> editable);

// A frame ("" the main one) loads an address; with a failure the load fails with that
// error code and text.
bool Load(int browserId, const std::string& frame, const std::string& url,
          std::optional<std::pair<int, std::string>> failure = std::nullopt);
// The title and the message are handed over: a long one is held once, as the library's string.
bool Title(int browserId, std::string title);
bool Console(int browserId, std::string message, const std::string& source, int line);
// A key pressed and released (key down, character, key up); true when the client
// consumed it, so the page never saw it.
std::optional<bool> Key(int browserId, int windowsKeyCode, bool focusOnEditableField);
// The page opens a popup; its browser's identifier (0 when the client refused it).
int Popup(int openerId, const std::string& url);
// The page closes its own browser (window.close()).
bool ScriptClose(int browserId);
// The browser's renderer ends; a new one starts without pages.
bool Crash(int browserId);
// The page starts a download of a file with that suggested name and content.
bool Download(int browserId, const std::string& suggestedName, const std::string& data);
// The page asks for storage; whether it was granted.
std::optional<bool> Quota(int browserId, std::int64_t bytes);
// The page asks for the position; whether it was allowed.
std::optional<bool> Geolocation(int browserId);
// The user opens the context menu; how many items it shows.
std::optional<int> ContextMenu(int browserId);

// The browsers open on the browser side.
std::vector<int> OpenBrowsers();
// A browser's own window (null when there is none).
win32::HWND WindowOf(int browserId);

// For drivers that let the program settle after each action: work created so far on
// the library's threads, and a barrier that waits until a thread has run every task
// posted before it (false when the time ran out or the thread does not run).
unsigned long long Activity();
bool Drain(CefThreadId thread, std::chrono::milliseconds timeout);

}  // namespace cef::page
