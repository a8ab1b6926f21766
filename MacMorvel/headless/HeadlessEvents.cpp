/*
 * Plays page-driver lines against the web view. A call line runs an "app" function in the named
 * frame, with its arguments converted in that frame's script context. An event line is looked up
 * by name in a table of handlers. The handlers simulate web view events, queue an open-panel
 * answer, press the diagnostic button or close the window. Each handler checks its fields and
 * returns either that it acted or why the line is bad.
 */
#include "HeadlessEvents.h"

#include "AppDelegate.h"
#include "ScriptValueJson.h"

namespace {

// The member taken out as a text: "" when absent; false when it is there but no text.
// Taken, not copied: a long text is held once.
bool TakeOptionalText(Json::Value& fields, const char* name, std::string& text)
{
    // An absent member leaves text as it was, and the callers start it empty.
    if (!fields.isMember(name))
        return true;
    if (!fields[name].isString())
        return false;
    // The member is moved out, so it no longer remains in fields afterwards.
    text = pagedriver::TakeMember(fields, name).asString();
    return true;
}

using Handler = HeadlessEvents::EventHandler;
using pagedriver::ActOutcome;

// An event that takes one optional text member.
Handler WithText(const char* member, std::function<void(cocoa::WebFrame&, const std::string&)> act)
{
    // member is captured as a pointer, and the callers pass string literals that outlive the
    // handler.
    return [member, act](Json::Value& fields, cocoa::WebFrame& frame) {
        std::string text;
        // For example, a "commit" line with "address": 5 returns this bad-line answer without
        // acting.
        if (!TakeOptionalText(fields, member, text))
            return ActOutcome::BadLine(std::string("\"") + member + "\" is not a text");
        act(frame, text);
        return ActOutcome::Acted();
    };
}

}  // namespace

HeadlessEvents::HeadlessEvents(cocoa::WebView& webview, cocoa::PanelAnswers& panelAnswers, AppDelegate& delegate,
                               cocoa::Window& window)
    : m_webview(webview)
{
    cocoa::WebView& view = webview;
    // Events taking no fields ignore whatever the line holds.
    auto plain = [](std::function<void(cocoa::WebFrame&)> act) -> Handler {
        return [act](const Json::Value&, cocoa::WebFrame& frame) {
            act(frame);
            return ActOutcome::Acted();
        };
    };
    // The handlers keep references to the view, the panel answers, the delegate and the window, so
    // all of these must outlive this object.
    m_events["windowObjectCleared"] = plain([&view](cocoa::WebFrame& f) { view.ClearWindowObject(f); });
    m_events["startLoad"] = plain([&view](cocoa::WebFrame& f) { view.StartProvisionalLoad(f); });
    m_events["commit"] = WithText("address", [&view](cocoa::WebFrame& f, const std::string& a) { view.CommitLoad(f, a); });
    m_events["willClose"] = plain([&view](cocoa::WebFrame& f) { view.CloseFrame(f); });
    m_events["finishLoad"] = plain([&view](cocoa::WebFrame& f) { view.FinishLoad(f); });
    m_events["failLoad"] = WithText("error", [&view](cocoa::WebFrame& f, const std::string& e) { view.FailLoad(f, e); });
    m_events["failProvisionalLoad"] =
        WithText("error", [&view](cocoa::WebFrame& f, const std::string& e) { view.FailProvisionalLoad(f, e); });
    m_events["title"] = WithText("title", [&view](cocoa::WebFrame& f, const std::string& t) { view.ReceiveTitle(f, t); });
    m_events["alert"] =
        WithText("message", [&view](cocoa::WebFrame& f, const std::string& m) { view.RunJavaScriptAlert(f, m); });
    m_events["contextMenu"] = plain([&view](cocoa::WebFrame& f) { view.ShowContextMenu(f); });
    m_events["openPanel"] = [&panelAnswers](const Json::Value& fields, cocoa::WebFrame&) {
        // On a const value, a missing "path" reads as null, so an absent path queues an empty
        // answer, just as an explicit null does.
        const Json::Value& path = fields["path"];
        if (path.isString())
            panelAnswers.Queue(path.asString());
        else if (path.isNull())
            panelAnswers.Queue(std::nullopt);
        else
            return ActOutcome::BadLine("\"path\" is neither a text nor null");
        return ActOutcome::Acted();
    };
    m_events["diagnosticButton"] = plain([&delegate](cocoa::WebFrame&) { delegate.buttonAction(); });
    m_events["closeWindow"] = plain([&window](cocoa::WebFrame&) { window.PerformClose(); });
}

void HeadlessEvents::AddEvent(const std::string& name, EventHandler handler)
{
    // A name already in the table is replaced, so a caller can override a built-in event.
    m_events[name] = std::move(handler);
}

ActOutcome HeadlessEvents::Act(pagedriver::Line& line)
{
    if (auto* call = std::get_if<pagedriver::CallLine>(&line)) {
        cocoa::WebFrame& frame = m_webview.FrameAt(call->frame);
        cocoa::WebScriptObject* window = frame.WindowObject();
        // A frame without a window object converts the arguments with context 0.
        const std::uint64_t context = window ? window->GlobalContext() : 0;
        ScriptValueMaker maker{context};
        const std::vector<cocoa::ScriptValue> args = call->args.Take(maker);
        // An empty text means the page accepted the call; any other text is the reason it was
        // refused.
        const std::string refused = m_webview.CallFromPage(frame, "app", call->function, args);
        return refused.empty() ? ActOutcome::Acted() : ActOutcome::Refused(refused);
    }
    // Any line that is not a call line is taken as an event line.
    auto& event = std::get<pagedriver::EventLine>(line);
    auto it = m_events.find(event.name);
    // For example, an event named "scroll" gets the answer: unknown event "scroll".
    if (it == m_events.end())
        return ActOutcome::BadLine("unknown event \"" + event.name + "\"");
    return it->second(event.fields, m_webview.FrameAt(event.frame));
}
