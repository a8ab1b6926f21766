#include "CefPage.h"

#include "CefTask.h"
#include "RendererSide.h"
#include "RuntimeState.h"

#include <future>

namespace cef::page {
namespace {

// Runs the action on the renderer thread with the browser; false when it did not run.
bool WithRendererBrowser(int browserId, std::function<void(CefRefPtr<detail::RendererBrowser>)> action)
{
    auto found = std::make_shared<std::promise<bool>>();
    std::future<bool> result = found->get_future();
    auto run = [browserId, found, action] {
        CefRefPtr<detail::RendererBrowser> browser = detail::FindRendererBrowser(browserId);
        if (browser)
            action(browser);
        found->set_value(browser != nullptr);
    };
    if (CefCurrentlyOn(TID_RENDERER)) {
        run();
    } else if (!CefPostTask(TID_RENDERER, CefCreateClosureTask(run))) {
        return false;
    }
    try {
        return result.get();  // a task dropped unrun breaks the promise
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace

bool InMainFrame(int browserId, const std::function<void(CefRefPtr<CefV8Context>)>& action)
{
    return WithRendererBrowser(browserId, [action](CefRefPtr<detail::RendererBrowser> browser) {
        CefRefPtr<CefV8Context> context = browser->MainFrame()->GetV8Context();
        if (context && context->Enter()) {
            action(context);
            context->Exit();
        } else {
            action(nullptr);
        }
    });
}

bool MoveFocus(int browserId, std::optional<bool> editable)
{
    return WithRendererBrowser(browserId, [editable](CefRefPtr<detail::RendererBrowser> browser) {
        CefRefPtr<CefDOMNode> node = editable ? new CefDOMNode(*editable) : nullptr;
        if (CefRefPtr<CefRenderProcessHandler> handler = detail::RenderHandler())
            handler->OnFocusedNodeChanged(browser.get(), browser->MainFrame().get(), node);
    });
}

}  // namespace cef::page
