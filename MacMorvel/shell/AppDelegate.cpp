/*
 * Drives the application and its page. Start-up checks the system version from the bundle, titles
 * the menus, redirects the log and loads the bundled index page. Launch builds the updater and
 * opens the backend channel. Termination stops stitching, audio and update checks, then waits in
 * bounded steps while the main loop keeps running what threads post. Frame-load callbacks decide
 * which frames hold `app`, and CallPage answers only the program's own main page.
 */
#include "AppDelegate.h"

#include <system_error>

#include <cstdio>

#include "Alert.h"
#include "ExchangeDeadline.h"
#include "AudioRecorder.h"
#include "FileUrl.h"
#include "Log.h"
#include "MorvStitch.h"
#include "OwnPage.h"
#include "ProcessPipe.h"
#include "ReplyJson.h"
#include "SystemVersion.h"

using cocoa::Log;

namespace {
// Compared as a whole triple, so 10.6.0 and 11.0.0 pass and 10.5.7 fails.
const cocoa::SystemVersionTriple kOldestSystem{10, 5, 8};
}

// The dispatcher's handlers start as this object; the web view, window and label are references
// into the environment, which must outlive the delegate.
AppDelegate::AppDelegate(AppEnvironment& environment, FacebookCommandHandlers* facebook)
    : m_env(environment),
      m_facebook(facebook),
      m_handlers(this),
      _webview(environment.webview),
      _window(environment.window),
      _startupLabel(environment.startupLabel)
{
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::awakeFromNib()
{
    const cocoa::Bundle& bundle = m_env.bundle;
    // A setting that does not parse falls back to a value-initialized triple instead of stopping
    // start-up.
    const auto version =
        cocoa::ParseVersionTriple(bundle.Setting(cocoa::kSystemVersionSetting, cocoa::kDefaultSystemVersion))
            .value_or(cocoa::SystemVersionTriple{});
    Log("Mac OX-X Version: " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
        std::to_string(version.bugfix));
    // The whole triple counts: 11.0 and later are newer than 10.5.8.
    if (version < kOldestSystem) {
        cocoa::Alert alert(m_env.ui);
        alert.style = cocoa::AlertStyle::Critical;
        alert.messageText = bundle.LocalizedString("Alert_Version_Label");
        alert.informativeText = bundle.LocalizedString("Alert_Version_Message");
        alert.AddButton(bundle.LocalizedString("Alert_Version_Button"));
        alert.RunModal();
        // Returning false lets the caller stop launching should exitProcess come back.
        m_env.exitProcess(1);
        return false;
    }

    const std::string console = bundle.ResourcePath() + "/console.log";
    std::string error;
    // Failing to open the console log is not fatal; it only leaves later log lines on standard
    // error.
    if (!m_env.redirectStandardError(console, error))
        Log("cannot open " + console + " (" + error + "): the log stays on standard error");

    m_env.menuAbout.SetTitle(bundle.LocalizedString("Menu_About"));
    m_env.menuHide.SetTitle(bundle.LocalizedString("Menu_Hide"));
    m_env.menuHideOthers.SetTitle(bundle.LocalizedString("Menu_HideOthers"));
    m_env.menuShowAll.SetTitle(bundle.LocalizedString("Menu_ShowAll"));
    m_env.menuQuit.SetTitle(bundle.LocalizedString("Menu_Quit"));
    _startupLabel.SetStringValue(bundle.LocalizedString("Label_Startup"));

    // A missing page fails its load in the web view, where it is logged.
    _webview.MainFrame().LoadRequest(cocoa::FileUrlFromPath(bundle.ResourcePath() + "/html/index.html"));
    return true;
}

void AppDelegate::applicationDidFinishLaunching()
{
    _jscallbacks.clear();
    m_updater = std::make_unique<cocoa::Updater>(m_env.loop, m_env.threads, m_env.ui, m_env.feedFetcher,
                                                 m_env.bundle.Setting(cocoa::kFeedSetting),
                                                 m_env.bundle.Setting("CFBundleVersion"));
    std::unique_ptr<ProcessPipe> channel = m_env.makeChannel();
    // Kept only when it opens; otherwise _cmdpipe stays null, which buttonAction and termination
    // both check for.
    if (channel && channel->open() == ProcessPipe::kSucceeded)
        _cmdpipe = std::move(channel);
}

bool AppDelegate::applicationWillTerminate()
{
    // A check waiting on a silent feed would hold the end for a minute.
    if (m_updater)
        m_updater->Cancel();
    // Work that starts more threads or audio is stopped first, so the wait below can reach zero
    // running commands.
    morvStitchCancel();
    stopRecording(&_sync);
    stopPlaying(&_sync);
    auto idle = [this] { return m_env.threads.Running() == 0; };
    // RunUntil keeps the main loop turning, so page answers that threads post still run while
    // waiting; the two bounds add up to 30 + 10 = 40 seconds.
    bool finished = m_env.loop.RunUntil(idle, kCommandWait);
    if (!finished && _cmdpipe) {
        Log("termination: " + std::to_string(m_env.threads.Running()) +
            " commands still running; closing the backend channel under them");
        _cmdpipe->close();
        finished = m_env.loop.RunUntil(idle, kCommandWaitAfterClose);
    }
    // The page calls the last commands queued.
    while (m_env.loop.RunPending() > 0) {
    }
    // Returning false skips closing the channel and clearing callbacks, since running threads may
    // still use them.
    if (!finished) {
        Log("termination: commands still running; ending without waiting for them");
        return false;
    }
    if (_cmdpipe) {
        _cmdpipe->close();
        _cmdpipe.reset();
    }
    _jscallbacks.clear();
    return true;
}

bool AppDelegate::IsOwnPage(const cocoa::WebFrame& frame) const
{
    // A frame counts as ours only when its address is a file inside the bundle's html folder, so
    // any other address gets no `app`.
    return IsFileInsideFolder(frame.Address(), m_env.bundle.ResourcePath() + "/html");
}

void AppDelegate::DidClearWindowObject(cocoa::WebScriptObject& window, cocoa::WebFrame& frame)
{
    Log("didClearWindowObject:forFrame: " + cocoa::LastPathComponent(frame.Address()));
    if (IsOwnPage(frame))
        window.SetValue("app", this);
}

void AppDelegate::DidStartProvisionalLoadForFrame(cocoa::WebFrame& frame)
{
    Log("didStartProvisionalLoadForFrame: " + cocoa::LastPathComponent(frame.Address()));
}

void AppDelegate::WillCloseFrame(cocoa::WebFrame& frame)
{
    Log("willCloseFrame: " + cocoa::LastPathComponent(frame.Address()));
}

void AppDelegate::DidCommitLoadForFrame(cocoa::WebFrame& frame)
{
    Log("didCommitLoadForFrame: " + cocoa::LastPathComponent(frame.Address()));
    // A frame that now shows another address keeps nothing of the program's page.
    cocoa::WebScriptObject* window = frame.WindowObject();
    // Navigating away from the bundled pages takes back the `app` an earlier clear gave the frame;
    // a frame that never had it is left alone.
    if (window != nullptr && window->ValueForKey("app") != nullptr && !IsOwnPage(frame)) {
        window->SetValue("app", nullptr);
        Log("refused app to frame " + frame.Address());
    }
}

void AppDelegate::DidFinishLoadForFrame(cocoa::WebFrame& frame)
{
    Log("didFinishLoadForFrame: " + cocoa::LastPathComponent(frame.Address()));
    // Any frame finishing a load hides the startup label, the first one included.
    _startupLabel.SetHidden(true);
}

void AppDelegate::DidReceiveTitle(const std::string& title, cocoa::WebFrame&)
{
    Log("didReceiveTitle: " + title);
    _window.SetTitle(title);
}

void AppDelegate::DidFailLoadWithError(const std::string& error, cocoa::WebFrame&)
{
    Log("didFailLoadWithError: " + error);
}

void AppDelegate::DidFailProvisionalLoadWithError(const std::string& error, cocoa::WebFrame&)
{
    Log("didFailProvisionalLoadWithError: " + error);
}

std::vector<std::string> AppDelegate::ContextMenuItemsForElement(const std::vector<std::string>&)
{
    // No items, so the page shows no context menu.
    return {};
}

void AppDelegate::RunJavaScriptAlertPanelWithMessage(const std::string& message, cocoa::WebFrame&)
{
    Log("runJavaScriptAlertPanelWithMessage: " + message);
    // Posted rather than run inside this delegate callback, so the sheet begins only after the
    // callback returns.
    PerformOnMainThread([this, message] { jsAlert(message); });
}

void AppDelegate::jsAlert(const std::string& message)
{
    cocoa::Alert alert(m_env.ui);
    alert.style = cocoa::AlertStyle::Informational;
    alert.messageText = message;
    alert.AddButton("Close");
    alert.BeginSheetModalForWindow(_window);
}

void AppDelegate::buttonAction()
{
    Json::Value reply;
    // On the main thread: a backend that does not answer must not freeze the program.
    const ExchangeDeadline bounded(kMainThreadExchangeLimit);
    // No channel: as a failed exchange, nothing is printed.
    if (!_cmdpipe || _cmdpipe->run_command("hello", reply) != ProcessPipe::kSucceeded || !reply.isObject())
        return;
    for (const std::string& name : reply.getMemberNames())
        std::printf("Key: %s, value: %s\n", name.c_str(), reply_member_text(reply[name]).c_str());
    std::fflush(stdout);
}

bool AppDelegate::CallPage(const std::string& function, const std::vector<cocoa::ScriptValue>& args)
{
    cocoa::WebScriptObject* window = _webview.WindowScriptObject();
    // Without a window script object the call is refused, just as for a foreign page.
    if (window == nullptr)
        return false;
    // The answers (a login's token among them) are for the program's page only.
    if (!IsOwnPage(_webview.MainFrame())) {
        Log("refused call of " + function + " into " + _webview.MainFrame().Address());
        return false;
    }
    window->CallWebScriptMethod(function, args);
    return true;
}

void AppDelegate::PerformOnMainThread(std::function<void()> task)
{
    m_env.loop.Post(std::move(task));
}

void AppDelegate::PerformInBackground(const std::string& command, std::function<void()> work,
                                      std::function<void()> refused)
{
    try {
        // With a refusal handler the work is moved into the thread; without one it is copied,
        // because the catch must still be able to run it here.
        m_env.threads.Start(command, refused ? std::move(work) : work);
    } catch (const std::system_error& failed) {
        Log(command + ": cannot start its thread: " + failed.code().message());
        (refused ? refused : work)();
    }
}
