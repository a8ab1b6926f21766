#pragma once
// What the page and the person in front of it do, for headless programs and tests: run
// page code in a browser's current document, and move the focus. Each call waits until
// the renderer side has done it.

#include "CefBrowser.h"
#include "CefV8.h"

#include <functional>
#include <optional>

namespace cef::page {

// Runs the action on the renderer thread inside the main frame's current context (null
// when the frame has no document). False when there is no such browser or the library
// does not run.
bool InMainFrame(int browserId, const std::function<void(CefRefPtr<CefV8Context>)>& action);

// The focus moves to a node (editable or not), or to none.
bool MoveFocus(int browserId, std::optional<bool> editable);

}  // namespace cef::page
