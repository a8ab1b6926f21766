/*
 * Drives simulated page events into the library by browser identifier. Each function reaches the
 * UI or renderer thread through RunOn, which posts a task and blocks on a promise, or through
 * WithBrowser, which also looks up the browser-side browser there. On that thread it calls the
 * client's handler for the event, reads any answer left in an Answer or DownloadAnswer, and
 * reports the outcome through detail::Log or detail::Show. Functions that return a plain bool, int
 * or handle fold "task not run" and "no such browser" into false, zero or null, while those
 * returning optional keep these cases apart as nullopt. Drain lets a caller wait until a library
 * thread has worked off what was posted to it.
 */
#include "CefPage.h"

#include "BrowserSide.h"
#include "CefScreen.h"
#include "CefThreads.h"
#include "RendererSide.h"
#include "MessageQueue.h"
#include "RuntimeState.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <unistd.h>

namespace cef::page {
namespace {

// Runs the function on a library thread and waits for its result; none when it did
// not run.
template <class Result>
std::optional<Result> RunOn(CefThreadId thread, std::function<Result()> function)
{
    // Shared because the caller and the posted task both hold it: the task sets the value and the
    // caller waits on the future.
    auto done = std::make_shared<std::promise<Result>>();
    std::future<Result> result = done->get_future();
    // Moved, not copied, on the way: what the function holds may be a long text.
    auto run = [done, function = std::move(function)] { done->set_value(function()); };
    // Already on the target thread, the function runs inline, because posting and then waiting
    // would block the thread on a task only it can run.
    if (CefCurrentlyOn(thread))
        run();
    else if (!CefPostTask(thread, CefCreateClosureTask(std::move(run))))
        return std::nullopt;
    try {
        return result.get();  // a task dropped unrun breaks the promise
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

// Runs an action with the browser-side browser on the UI thread; none when there is none.
template <class Result>
std::optional<Result> WithBrowser(int browserId,
                                  std::function<Result(CefRefPtr<detail::BrowserSideBrowser>)> action)
{
    auto onUi = [browserId, action = std::move(action)]() -> std::optional<Result> {
        CefRefPtr<detail::BrowserSideBrowser> browser = detail::FindUiBrowser(browserId);
        if (!browser)
            return std::nullopt;
        return action(browser);
    };
    // RunOn wraps the optional once more; an unrun task and a missing browser both flatten to
    // nullopt.
    auto result = RunOn<std::optional<Result>>(TID_UI, std::move(onUi));
    return result ? *result : std::nullopt;
}

// Asks the browser's client for one handler through a member-function pointer such as
// &CefClient::GetDisplayHandler. A browser with no client gives null, and so does a client that
// keeps the default getter.
template <class Handler>
CefRefPtr<Handler> HandlerOf(CefRefPtr<detail::BrowserSideBrowser> browser,
                             CefRefPtr<Handler> (CefClient::*getter)())
{
    CefRefPtr<CefClient> client = browser->Client();
    return client ? (client.get()->*getter)() : nullptr;
}

// One object serves both callback kinds because each has Continue(bool). An empty answer means the
// handler called neither method, and callers read that as false.
class Answer : public CefGeolocationCallback, public CefQuotaCallback {
public:
    void Continue(bool allow) override { answer = allow; }
    void Cancel() override { answer = false; }
    std::optional<bool> answer;
};

// Records the handler's last Continue as a path and a dialog flag; target stays empty if Continue
// is never called.
class DownloadAnswer : public CefBeforeDownloadCallback, public CefDownloadItemCallback {
public:
    void Continue(const CefString& path, bool dialog) override
    {
        target = path.ToString();
        showDialog = dialog;
    }
    void Cancel() override { canceled = true; }
    std::optional<std::string> target;
    bool showDialog = false;
    bool canceled = false;
};

// Written beside its target and renamed into place: never a half-written file. The
// temporary name is short, so that a target of the longest name a folder takes gets one.
bool WriteWhole(const std::string& path, const std::string& data, std::string& error)
{
    // Checked first because every later call takes the path as a C string, which would stop at the
    // NUL and act on a shorter path.
    if (path.find('\0') != std::string::npos) {
        error = "the path holds a NUL byte";
        return false;
    }
    const std::filesystem::path target(path);
    // Placed in the target's folder so the final rename stays within one file system. mkstemp
    // replaces the X's in place, which is why the buffer must be writable; for example,
    // out/report.pdf gets out/.download-XXXXXX with the X's filled in.
    std::string temporary = (target.parent_path() / ".download-XXXXXX").string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = "cannot create a file in " + target.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < data.size()) {
        // Loops because write may accept fewer bytes than asked. An interrupted call is retried,
        // while an error or a zero count stops the loop and leaves written short.
        const ssize_t count = write(descriptor, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    // fsync runs only when every byte went out, so the data is on disk before the rename makes the
    // file visible.
    const bool complete = written == data.size() && fsync(descriptor) == 0;
    // Saved here because close may overwrite errno.
    const int writeError = errno;
    close(descriptor);
    // The reason given is rename's errno when the write succeeded and the saved write error
    // otherwise. The temporary is removed in both cases.
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(complete ? errno : writeError);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Once the browser is found, the action always runs exactly once: inside the frame's entered
// context, or with null when the frame or its context is missing or Enter fails. The result is
// false only when the browser is absent or the renderer thread did not run the task.
bool InFrame(int browserId, const std::string& frame, const std::function<void(CefRefPtr<CefV8Context>)>& action)
{
    return RunOn<bool>(TID_RENDERER, [browserId, frame, action] {
               CefRefPtr<detail::RendererBrowser> browser = detail::FindRendererBrowser(browserId);
               if (!browser)
                   return false;
               CefRefPtr<detail::RendererFrame> target = browser->FrameFor(frame);
               CefRefPtr<CefV8Context> context = target ? target->GetV8Context() : nullptr;
               if (context && context->Enter()) {
                   action(context);
                   context->Exit();
               } else {
                   action(nullptr);
               }
               return true;
           }).value_or(false);
}

// An empty editable sends a null node, meaning nothing is focused; a value sends a new node with
// that editability. The notice goes out only if a render-process handler exists, but the result is
// true either way.
bool MoveFocus(int browserId, std::optional<bool> editable)
{
    return RunOn<bool>(TID_RENDERER, [browserId, editable] {
               CefRefPtr<detail::RendererBrowser> browser = detail::FindRendererBrowser(browserId);
               if (!browser)
                   return false;
               CefRefPtr<CefDOMNode> node = editable ? new CefDOMNode(*editable) : nullptr;
               if (CefRefPtr<CefRenderProcessHandler> handler = detail::RenderHandler())
                   handler->OnFocusedNodeChanged(browser.get(), browser->MainFrame().get(), node);
               return true;
           }).value_or(false);
}

// True means only that the request was handed to the browser with the optional failure in its
// options, not that the load succeeded.
bool Load(int browserId, const std::string& frame, const std::string& url,
          std::optional<std::pair<int, std::string>> failure)
{
    return WithBrowser<bool>(browserId, [frame, url, failure](CefRefPtr<detail::BrowserSideBrowser> browser) {
               CefRefPtr<CefRequest> request = CefRequest::Create();
               request->SetURL(url);
               detail::LoadOptions options;
               options.failure = failure;
               browser->Load(frame, request, options);
               return true;
           }).value_or(false);
}

bool Title(int browserId, std::string title)
{
    // The library's string is made once and the text let go: a title may be long.
    auto text = std::make_shared<const CefString>(title);
    // Swapping with an empty string releases the buffer, which clear alone may keep as capacity.
    std::string().swap(title);
    return WithBrowser<bool>(browserId, [text](CefRefPtr<detail::BrowserSideBrowser> browser) {
               if (auto display = HandlerOf(browser, &CefClient::GetDisplayHandler))
                   display->OnTitleChange(browser.get(), *text);
               return true;
           }).value_or(false);
}

bool Console(int browserId, std::string message, const std::string& source, int line)
{
    // As the title: the library's string is made once, and the text let go.
    auto text = std::make_shared<const CefString>(message);
    std::string().swap(message);
    return WithBrowser<bool>(browserId, [text, source, line](CefRefPtr<detail::BrowserSideBrowser> browser) {
               auto display = HandlerOf(browser, &CefClient::GetDisplayHandler);
               // With no display handler, or one that returns false, the message goes to the
               // library log together with its source and line.
               if (!display || !display->OnConsoleMessage(browser.get(), *text, source, line))
                   detail::Log("console: " + text->ToString() + " (" + source + ":" + std::to_string(line) + ")");
               return true;
           }).value_or(false);
}

std::optional<bool> Key(int browserId, int windowsKeyCode, bool focusOnEditableField)
{
    return WithBrowser<bool>(browserId, [windowsKeyCode, focusOnEditableField](
                                            CefRefPtr<detail::BrowserSideBrowser> browser) {
        auto keyboard = HandlerOf(browser, &CefClient::GetKeyboardHandler);
        bool consumed = true;
        // Each key is sent as three events in this order, and events the pre-handler declines go
        // to OnKeyEvent, whose result is not read. consumed stays true only if the pre-handler
        // took all three, so taking just the raw key down gives false. Without a keyboard handler
        // nothing is taken and the result is false.
        for (cef_key_event_type_t type : {KEYEVENT_RAWKEYDOWN, KEYEVENT_CHAR, KEYEVENT_KEYUP}) {
            CefKeyEvent event;
            event.type = type;
            event.windows_key_code = windowsKeyCode;
            // The character is the key code itself, so code 65 gives u'A'.
            event.character = static_cast<char16_t>(windowsKeyCode);
            event.focus_on_editable_field = focusOnEditableField;
            bool shortcut = false;
            const bool taken = keyboard && keyboard->OnPreKeyEvent(browser.get(), event, nullptr, &shortcut);
            if (!taken && keyboard)
                keyboard->OnKeyEvent(browser.get(), event, nullptr);
            consumed = consumed && taken;
        }
        Json::Value fields;
        fields["browser"] = browser->GetIdentifier();
        fields["code"] = windowsKeyCode;
        fields["editable"] = focusOnEditableField;
        fields["consumed"] = consumed;
        detail::Show("key", fields);
        return consumed;
    });
}

int Popup(int openerId, const std::string& url)
{
    // The client is copied from the opener so that OnBeforePopup can replace it for this popup
    // only. A refusal gives 0; otherwise the result is whatever CreateBrowserOnUi returns, with 0
    // also when the opener is not found.
    return WithBrowser<int>(openerId, [url](CefRefPtr<detail::BrowserSideBrowser> opener) {
               CefRefPtr<CefClient> client = opener->Client();
               CefWindowInfo windowInfo;
               CefBrowserSettings settings;
               if (auto lifeSpan = HandlerOf(opener, &CefClient::GetLifeSpanHandler))
                   if (lifeSpan->OnBeforePopup(opener.get(), CefPopupFeatures(), windowInfo, url, client, settings)) {
                       detail::Log("popup of " + url + " refused");
                       return 0;
                   }
               return detail::CreateBrowserOnUi(windowInfo, client, url, true);
           }).value_or(0);
}

bool ScriptClose(int browserId)
{
    return WithBrowser<bool>(browserId, [](CefRefPtr<detail::BrowserSideBrowser> browser) {
               // Closes through CloseBrowser, the same path as a page closing itself.
               browser->CloseBrowser();
               return true;
           }).value_or(false);
}

bool Crash(int browserId)
{
    // The renderer side goes first and must know the browser. Only after it succeeds does the UI
    // side log the crash and tell the load handler, so an unknown browser gives false with no
    // notice.
    const bool crashed = RunOn<bool>(TID_RENDERER, [browserId] {
                             if (!detail::FindRendererBrowser(browserId))
                                 return false;
                             detail::RendererCrash(browserId);
                             return true;
                         }).value_or(false);
    if (!crashed)
        return false;
    return WithBrowser<bool>(browserId, [](CefRefPtr<detail::BrowserSideBrowser> browser) {
               detail::Log("renderer of browser " + std::to_string(browser->GetIdentifier()) + " crashed");
               if (auto loads = HandlerOf(browser, &CefClient::GetLoadHandler))
                   loads->OnRenderProcessTerminated(browser.get(), TS_PROCESS_CRASHED);
               return true;
           }).value_or(false);
}

bool Download(int browserId, const std::string& suggestedName, const std::string& data)
{
    // Shared across all calls; the pre-increment below makes the first id 1.
    static std::atomic<std::uint32_t> lastDownload{0};
    return WithBrowser<bool>(browserId, [suggestedName, data](CefRefPtr<detail::BrowserSideBrowser> browser) {
               CefRefPtr<CefDownloadItem> item =
                   new CefDownloadItem(++lastDownload, browser->MainFrame()->GetURL(), suggestedName,
                                       static_cast<std::int64_t>(data.size()));
               CefRefPtr<DownloadAnswer> answer = new DownloadAnswer;
               auto downloads = HandlerOf(browser, &CefClient::GetDownloadHandler);
               if (downloads)
                   downloads->OnBeforeDownload(browser.get(), item, suggestedName, answer.get());
               Json::Value fields;
               fields["browser"] = browser->GetIdentifier();
               fields["name"] = suggestedName;
               // There are three ways to fail: no Continue keeps "not continued", an empty path
               // sets "no path", and a failed write keeps WriteWhole's reason.
               std::string error = "not continued";
               if (answer->target) {
                   // The dialog is only shown, never awaited, and the proposed path is written as
                   // is.
                   if (answer->showDialog) {
                       Json::Value dialog;
                       dialog["kind"] = "save";
                       dialog["path"] = *answer->target;
                       detail::Show("dialog", dialog);  // the user keeps the proposed path
                   }
                   if (!answer->target->empty() && WriteWhole(*answer->target, data, error))
                       item->Completed(*answer->target, static_cast<std::int64_t>(data.size()));
                   else if (answer->target->empty())
                       error = "no path";
               }
               // The item therefore ends either complete or canceled, never in progress, before
               // any handler sees it again.
               if (!item->IsComplete())
                   item->Canceled();
               detail::Log("download of " + suggestedName + ": " +
                           (item->IsComplete() ? "saved as " + item->GetFullPath().ToString() : error));
               // Only a handler that called Continue hears the outcome.
               if (downloads && answer->target)
                   downloads->OnDownloadUpdated(browser.get(), item, answer.get());
               fields["complete"] = item->IsComplete();
               if (item->IsComplete())
                   fields["path"] = item->GetFullPath().ToString();
               else
                   fields["error"] = error;
               detail::Show("download", fields);
               return item->IsComplete();
           }).value_or(false);
}

std::optional<bool> Quota(int browserId, std::int64_t bytes)
{
    return WithBrowser<bool>(browserId, [bytes](CefRefPtr<detail::BrowserSideBrowser> browser) {
        CefRefPtr<Answer> answer = new Answer;
        if (auto requests = HandlerOf(browser, &CefClient::GetRequestHandler))
            requests->OnQuotaRequest(browser.get(), browser->MainFrame()->GetURL(), bytes, answer.get());
        // The handler's return value is ignored. Only Continue(true) grants; Cancel,
        // Continue(false) or no call at all refuses.
        const bool granted = answer->answer.value_or(false);
        Json::Value fields;
        fields["browser"] = browser->GetIdentifier();
        fields["bytes"] = static_cast<Json::Int64>(bytes);
        fields["granted"] = granted;
        detail::Show("quota", fields);
        return granted;
    });
}

std::optional<bool> Geolocation(int browserId)
{
    return WithBrowser<bool>(browserId, [](CefRefPtr<detail::BrowserSideBrowser> browser) {
        // Touched only inside the UI-thread task, so a plain int suffices. It advances only when a
        // geolocation handler exists, because the increment sits in that call's arguments.
        static int lastRequest = 0;
        CefRefPtr<Answer> answer = new Answer;
        const CefString url = browser->MainFrame()->GetURL();
        if (auto geolocation = HandlerOf(browser, &CefClient::GetGeolocationHandler))
            geolocation->OnRequestGeolocationPermission(browser.get(), url, ++lastRequest, answer.get());
        const bool allowed = answer->answer.value_or(false);
        Json::Value fields;
        fields["browser"] = browser->GetIdentifier();
        fields["url"] = url.ToString();
        fields["allowed"] = allowed;
        detail::Show("geolocation", fields);
        return allowed;
    });
}

std::optional<int> ContextMenu(int browserId)
{
    return WithBrowser<int>(browserId, [](CefRefPtr<detail::BrowserSideBrowser> browser) {
        // Starts with four items. The model supports only Clear, so the count returned is 4, or 0
        // if a handler cleared it.
        CefRefPtr<CefMenuModel> model = new CefMenuModel({"Back", "Forward", "Reload", "View Source"});
        if (auto menus = HandlerOf(browser, &CefClient::GetContextMenuHandler))
            menus->OnBeforeContextMenu(browser.get(), browser->MainFrame().get(), new CefContextMenuParams, model);
        Json::Value fields;
        fields["browser"] = browser->GetIdentifier();
        fields["items"] = model->GetCount();
        detail::Show("contextMenu", fields);
        return model->GetCount();
    });
}

std::vector<int> OpenBrowsers()
{
    return RunOn<std::vector<int>>(TID_UI, [] {
               std::vector<int> ids;
               // The ids come in the iteration order of the UI browser registry; an empty list
               // also results when the UI thread did not run the task.
               for (const auto& [id, browser] : detail::UiBrowsers())
                   ids.push_back(id);
               return ids;
           }).value_or(std::vector<int>());
}

win32::HWND WindowOf(int browserId)
{
    // Null when the browser is not found or the UI thread did not run the lookup.
    return WithBrowser<win32::HWND>(browserId, [](CefRefPtr<detail::BrowserSideBrowser> browser) {
               return browser->GetWindowHandle();
           }).value_or(nullptr);
}

unsigned long long Activity() { return detail::CountedPosts(); }

bool Drain(CefThreadId thread, std::chrono::milliseconds timeout)
{
    detail::CefThread* target = detail::ThreadFor(thread);
    if (target == nullptr)
        return false;
    // On the target thread nothing posted earlier can run while this call waits, so it returns
    // true at once instead of blocking forever.
    if (target->IsCurrent())
        return true;
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    if (!target->Post(CefCreateClosureTask([reached] { reached->set_value(); }), false))
        return false;
    // Dropped so that the queued task holds the only reference. If that task is destroyed without
    // running, the promise breaks and get below throws, which gives false.
    reached.reset();
    const auto start = std::chrono::steady_clock::now();
    // False if the barrier task has not run within the whole timeout.
    if (done.wait_for(timeout) != std::future_status::ready)
        return false;
    try {
        done.get();
    } catch (const std::future_error&) {
        return false;
    }
    // Tasks run in batches, so a window message posted before the barrier may still
    // wait in the thread's queue: wait for that too.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The queue drain gets what is left of the timeout, and at least 1 ms. With a 500 ms timeout,
    // 120 ms spent leaves 380, while 510 ms spent leaves 1.
    const long long left = std::max<long long>((timeout - spent).count(), 1);
    return win32::DrainThreadQueue(target->Win32Id(), static_cast<unsigned>(left));
}

}  // namespace cef::page
