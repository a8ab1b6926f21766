/*
 * Drives the headless program from a script on its own thread. It waits up to 60 seconds for the
 * main page to have a script context. Then it hands each script line to Act, which runs page calls
 * through the page's global app object or simulates browser and window events, and settles the
 * program after every line. At the end it waits for running commands, settles once more and posts
 * a close to the main window. A browser id of 0 means "none" throughout.
 */
#include "HeadlessDriver.h"

#include "CefPage.h"
#include "LoginWindow.h"
#include "MainWindowHandler.h"
#include "PageValueJson.h"
#include "ProgramState.h"

#include <chrono>
#include <thread>

namespace winkestrix {
namespace {

using namespace std::chrono_literals;
using pagedriver::ActOutcome;

// A function of the page: each call is printed as {"page":NAME,"args":[...]}.
class PrintingPageFunction : public CefV8Handler {
public:
    // Stands in for a function argument of a page call: it prints the arguments it receives and
    // reports them as handled.
    PrintingPageFunction(pagedriver::PageDriverOutput& out, std::string name) : m_out(out), m_name(std::move(name)) {}
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&,
                 CefString&) override
    {
        m_out.Page(m_name, JsonFromPageValues(arguments));
        return true;
    }

private:
    pagedriver::PageDriverOutput& m_out;
    std::string m_name;
};

// Gives 0 when the handler or its browser is missing, and the line is then refused.
int BrowserIdOf(CefRefPtr<BrowserWindowHandler> handler)
{
    CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
    return browser ? browser->GetIdentifier() : 0;
}

bool IsFlag(const Json::Value& value) { return value.isBool(); }

}  // namespace

void HeadlessDriver::Play(std::istream& script)
{
    // Without a page there is nothing to drive, so the run counts as failed and the window is
    // still closed so that the program ends.
    if (!WaitForMainPage()) {
        m_out.Error("the main page did not load");
        m_failed = true;
        CloseMainWindow();
        return;
    }
    // PlayScript feeds each line to Act and keeps its tallies in m_outcome, which ScriptFailed
    // reads.
    pagedriver::PlayScript(script, m_out, [this](pagedriver::Line&& line) { return Act(line); }, m_outcome);
    const auto running = [] {
        // Read anew at each poll. With no main handler the list is empty, so nothing is waited
        // for.
        CefRefPtr<MainWindowHandler> handler = g_mainHandler.load();
        return handler ? handler->RunningCommands() : std::vector<std::string>();
    };
    if (!pagedriver::WaitForRunningCommands(m_out, running, m_scriptEndWait))
        m_failed = true;
    Settle();
    CloseMainWindow();
}

bool HeadlessDriver::WaitForMainPage()
{
    // Polls every 5 ms and counts the page as ready only when the main frame yields a non-null
    // script context.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const int id = BrowserIdOf(g_mainHandler.load().get());
        bool ready = false;
        if (id != 0)
            cef::page::InMainFrame(id, [&](CefRefPtr<CefV8Context> context) { ready = context != nullptr; });
        if (ready)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

void HeadlessDriver::CloseMainWindow()
{
    if (const HWND main = g_mainWindow.load())
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
}

int HeadlessDriver::BrowserFor(const Json::Value& fields) const
{
    // A "browser" field wins. One that is not an integer gives 0, so {"browser":"x"} is refused
    // rather than sent to the main page.
    if (fields.isMember("browser"))
        return fields["browser"].isInt() ? fields["browser"].asInt() : 0;
    if (fields.isMember("window") && fields["window"] == "login")
        return BrowserIdOf(g_loginHandler.load().get());
    return BrowserIdOf(g_mainHandler.load().get());
}

ActOutcome HeadlessDriver::Act(pagedriver::Line& line)
{
    ActOutcome outcome;
    if (auto* call = std::get_if<pagedriver::CallLine>(&line)) {
        outcome = Call(*call);
    } else if (auto* event = std::get_if<pagedriver::EventLine>(&line)) {
        outcome = Event(*event, BrowserFor(event->fields));
        // Only failures get the event's name in front, as in: load: "url" is not an address.
        if (outcome.kind != ActOutcome::Kind::Acted)
            outcome.text = event->name + ": " + outcome.text;
    }
    // Every line ends settled, so the next line sees what this one caused.
    Settle();
    return outcome;
}

ActOutcome HeadlessDriver::Call(pagedriver::CallLine& call)
{
    const int browserId = BrowserFor(call.fields);
    bool hadPage = false;
    bool appUndefined = false;
    // ran is false for browser 0 or when InFrame does not run; hadPage becomes true only when the
    // frame has a context.
    const bool ran = browserId != 0 && cef::page::InFrame(browserId, call.frame, [&](CefRefPtr<CefV8Context> context) {
        if (!context)
            return;
        hadPage = true;
        CefRefPtr<CefV8Value> app = context->GetGlobal()->GetValue("app");
        if (!app->IsObject()) {
            appUndefined = true;
            return;
        }
        CefRefPtr<CefV8Value> function = app->GetValue(call.function);
        if (!function->IsFunction()) {
            // A missing function is printed as the page would throw it, yet the line still counts
            // as acted.
            m_out.Exception("TypeError: app." + call.function + " is not a function");
            return;
        }
        // Function arguments become PrintingPageFunction callbacks, and Take moves the arguments
        // out of the line as they turn into page values.
        PageValueMaker maker{[this](const std::string& name) {
            return CefV8Value::CreateFunction(name, new PrintingPageFunction(m_out, name));
        }};
        const CefV8ValueList arguments = call.args.Take(maker);
        CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, arguments);
        // A null result means the call threw; the message is printed, or an empty one when no
        // exception is held.
        if (result)
            m_out.Result(JsonFromPageValue(result));
        else
            m_out.Exception(function->GetException() ? function->GetException()->GetMessage().ToString() : "");
    });
    if (!ran)
        return ActOutcome::Refused("call " + call.function + ": no such browser");
    if (!hadPage)
        return ActOutcome::Refused("call " + call.function + ": the frame has no page");
    if (appUndefined)
        return ActOutcome::Refused("app is undefined");
    return ActOutcome::Acted();
}

ActOutcome HeadlessDriver::Event(pagedriver::EventLine& event, int browserId)
{
    const Json::Value& fields = event.fields;
    const std::string& name = event.name;
    const auto fail = [](const std::string& reason) { return ActOutcome::BadLine(reason); };
    const auto refuse = [](const std::string& reason) { return ActOutcome::Refused(reason); };
    // Added events are looked up first, so an added event may take a built-in name. folder and
    // command come next because they need no browser.
    if (const auto added = m_events.find(name); added != m_events.end()) {
        const std::string refused = added->second(fields, browserId);
        return refused.empty() ? ActOutcome::Acted() : refuse(refused);
    }
    if (name == "folder") {
        // A missing or null answer queues a cancel.
        if (fields.isMember("answer") && !fields["answer"].isString() && !fields["answer"].isNull())
            return fail("\"answer\" is not a path or null");
        m_screen.AnswerNextFolderDialog(fields["answer"].isString() ? std::optional<std::string>(fields["answer"].asString())
                                                                   : std::nullopt);
        return ActOutcome::Acted();
    }
    if (name == "command") {
        if (!fields["id"].isInt())
            return fail("\"id\" is not a command number");
        const HWND main = g_mainWindow.load();
        // The id goes to the main window as a menu command; a failed post is a refusal.
        if (!main || !PostMessageW(main, WM_COMMAND, static_cast<WPARAM>(fields["id"].asInt()), 0))
            return refuse("there is no main window");
        return ActOutcome::Acted();
    }
    if (browserId == 0)
        return refuse("no such browser");
    bool acted = false;
    if (name == "load") {
        if (!fields["url"].isString())
            return fail("\"url\" is not an address");
        std::optional<std::pair<int, std::string>> failure;
        // With a code, the load is given that error number and its text (empty by default);
        // without one, failure stays empty.
        if (fields.isMember("code")) {
            if (!fields["code"].isInt())
                return fail("\"code\" is not an error number");
            failure = std::make_pair(fields["code"].asInt(), fields.get("text", "").asString());
        }
        acted = cef::page::Load(browserId, event.frame, fields["url"].asString(), failure);
    } else if (name == "title") {
        // Taken out of the line before it goes on, so that a long title is held once.
        std::string title = pagedriver::TakeMember(event.fields, "title").asString();
        acted = cef::page::Title(browserId, std::move(title));
    } else if (name == "console") {
        std::string message = pagedriver::TakeMember(event.fields, "message").asString();
        acted = cef::page::Console(browserId, std::move(message), fields.get("source", "").asString(),
                                   fields.get("line", 0).asInt());
    } else if (name == "focus") {
        const Json::Value& editable = fields["editable"];
        if (!editable.isNull() && !IsFlag(editable))
            return fail("\"editable\" is not true, false or null");
        // Null passes no value; true or false is passed on as the editable state.
        acted = cef::page::MoveFocus(browserId, editable.isNull() ? std::nullopt : std::optional<bool>(editable.asBool()));
    } else if (name == "key") {
        if (!fields["code"].isInt())
            return fail("\"code\" is not a key code");
        acted = cef::page::Key(browserId, fields["code"].asInt(), fields.get("editable", false).asBool()).has_value();
    } else if (name == "popup") {
        // The new popup's id is reported with its opener so that later lines can name it. The line
        // counts as acted whatever id comes back.
        const int popup = cef::page::Popup(browserId, fields.get("url", "about:blank").asString());
        Json::Value shown;
        shown["opener"] = browserId;
        shown["browser"] = popup;
        m_out.Ui("popup", shown);
        acted = true;
    } else if (name == "scriptClose") {
        acted = cef::page::ScriptClose(browserId);
    } else if (name == "closeWindow") {
        // A "browser" field picks that browser's window, "window":"login" picks the login window,
        // and anything else picks the main window.
        const HWND window = fields.isMember("browser") ? cef::page::WindowOf(browserId)
                            : fields.get("window", "") == "login" ? g_loginWindow.load()
                                                                  : g_mainWindow.load();
        acted = window && PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (name == "crash") {
        acted = cef::page::Crash(browserId);
    } else if (name == "download") {
        if (!fields["name"].isString())
            return fail("\"name\" is not a file name");
        cef::page::Download(browserId, fields["name"].asString(), fields.get("data", "").asString());
        acted = true;
    } else if (name == "quota") {
        if (!fields["bytes"].isIntegral())
            return fail("\"bytes\" is not a number");
        acted = cef::page::Quota(browserId, fields["bytes"].asInt64()).has_value();
    } else if (name == "geolocation") {
        acted = cef::page::Geolocation(browserId).has_value();
    } else if (name == "contextMenu") {
        acted = cef::page::ContextMenu(browserId).has_value();
    } else {
        return fail("unknown event");
    }
    // A page helper that returns false gives a refusal, not a bad line.
    return acted ? ActOutcome::Acted() : refuse("no such browser or window");
}

// Each round sums the activity counter and the window message count, then drains the renderer and
// UI threads (up to 10 s each) and the main thread's queue, and compares the sums. For example,
// 120 before and 125 after runs another round, while 120 again returns. After 30 s it gives up
// without a report.
void HeadlessDriver::Settle()
{
    // Until a round of barriers on every thread finds no new work.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const unsigned long long before = cef::page::Activity() + WindowMessageCount();
        cef::page::Drain(TID_RENDERER, 10s);
        cef::page::Drain(TID_UI, 10s);
        DrainThreadQueue(m_mainThread, 10000);
        if (cef::page::Activity() + WindowMessageCount() == before)
            return;
    }
}

}  // namespace winkestrix
