#include "HeadlessProgram.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "AppDelegate.h"
#include "AppDelegateFacebook.h"
#include "ErrorStreamRedirect.h"
#include "HeadlessArguments.h"
#include "HeadlessEvents.h"
#include "HeadlessPage.h"
#include "InterruptWatcher.h"
#include "Log.h"
#include "LoginWindow.h"
#include "MacProcessPipe.h"
#include "PageDriverScript.h"
#include "PlainOutputCapture.h"
#include "DetachedThread.h"
#include "WholeWrite.h"

namespace {

constexpr int kExitTooOld = 1;
// A thread the program cannot do without could not start (a limit on processes).
constexpr int kExitNoThread = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitUsage = 64;

std::string DefaultBundle()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (program.parent_path() / "MacMorvel.app").string();
}

// One line on standard error (the console log, once it is in place), in one write, so
// that neither the stitch thread nor another instance sharing the log splits it.
void WriteErrorLine(const std::string& line)
{
    WriteWhole(STDERR_FILENO, line + "\n");
}

// Ends the process once everything written so far is out; the reader of the script
// may still be blocked on its input, so no destructors run.
[[noreturn]] void EndProcess(PlainOutputCapture& capture, int status)
{
    capture.Finish();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int RunHeadlessMacMorvel(int argc, const char* const* argv)
{
    HeadlessRequest request;
    std::string error;
    if (!ParseHeadlessArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "MacMorvel: %s\n%s", error.c_str(), HeadlessUsage());
        return kExitUsage;
    }
    if (request.help) {
        std::fputs(HeadlessUsage(), stdout);
        return 0;
    }
    // Before any thread starts, so that every thread leaves the signals to the watcher:
    // SIGTERM, Ctrl-C, a hang-up and Ctrl-\ end the program without a half-written picture
    // beside the scans.
    const CInterruptWatcher interrupts(STDERR_FILENO, "MacMorvel");
    const std::string bundlePath = request.bundle.empty() ? DefaultBundle() : request.bundle;
    std::unique_ptr<cocoa::Bundle> bundle = cocoa::Bundle::Open(bundlePath, request.settings, error);
    if (!bundle) {
        std::fprintf(stderr, "MacMorvel: %s\n", error.c_str());
        return kExitUsage;
    }
    std::unique_ptr<std::istream> scriptFile;
    if (!request.script.empty() && !(scriptFile = pagedriver::OpenScriptFile(request.script, error))) {
        std::fprintf(stderr, "MacMorvel: cannot read the script %s: %s\n", request.script.c_str(), error.c_str());
        return kExitUsage;
    }
    std::istream& script = scriptFile ? *scriptFile : std::cin;

    PlainOutputCapture capture;
    std::FILE* json = capture.MoveAside(error);
    if (json == nullptr) {
        std::fprintf(stderr, "MacMorvel: %s\n", error.c_str());
        return kExitUsage;
    }
    pagedriver::PageDriverOutput out(json);
    if (!capture.Capture([&out](const std::string& line) { out.Stdout(line); }, error))
        std::fprintf(stderr, "MacMorvel: plain output is not caught: %s\n", error.c_str());

    cocoa::MainLoop loop;
    cocoa::BackgroundThreads threads([&loop] { loop.Wake(); });
    HeadlessPage page(out);
    cocoa::PanelAnswers panelAnswers;
    cocoa::SpawningWorkspace workspace(page, bundle->Setting(cocoa::kOpenerSetting, cocoa::kDefaultOpener));
    cocoa::CurlFeedFetcher feedFetcher;
    cocoa::WebView webview(loop, page, page);
    cocoa::Window window(page, "main");
    cocoa::TextField startupLabel(page, "startupLabel");
    cocoa::MenuItem menuAbout(page, "about"), menuHide(page, "hide"), menuHideOthers(page, "hideOthers"),
        menuShowAll(page, "showAll"), menuQuit(page, "quit");
    CErrorStreamRedirect console;

    AppEnvironment environment{
        loop, threads, *bundle, page, panelAnswers, workspace, feedFetcher, webview, window, startupLabel,
        menuAbout, menuHide, menuHideOthers, menuShowAll, menuQuit,
        [&bundle]() -> std::unique_ptr<ProcessPipe> {
            auto channel = std::make_unique<MacProcessPipe>(
                bundle->ResourcePath(), bundle->Setting("interpreter", AppDelegate::kDefaultInterpreter));
            if (const std::optional<unsigned> timeout = settings::ReadMilliseconds(bundle->Setting(kReplyTimeoutSetting)))
                channel->set_reply_timeout_ms(*timeout);
            channel->set_unanswered_output_log([](const std::string& line) { cocoa::Log(line); });
            return channel;
        },
        [&console](const std::string& path, std::string& reason) {
            if (console.Open(path, CErrorStreamRedirect::Mode::Append))
                return true;
            reason = std::strerror(errno);
            return false;
        },
        [&capture](int status) { EndProcess(capture, status); },
    };
    AppDelegateFacebook facebook(environment);
    // Every line and log but the page's own answers passes the login's mask.
    const FBLoginDelegate& tokens = facebook.fbDelegate();
    out.SetLineMask([&tokens](std::string line) { return tokens.masked(std::move(line)); });
    cocoa::SetLogSink([&tokens](const std::string& line) { WriteErrorLine(tokens.masked(line)); });
    AppDelegate delegate(environment, &facebook);
    facebook.setAppDelegate(&delegate);
    webview.SetFrameLoadDelegate(&delegate);
    webview.SetUIDelegate(&delegate);
    bool closed = false;
    window.SetShouldCloseHandler([&delegate] { return delegate.windowShouldClose(); });
    window.SetCloseHandler([&] {
        closed = true;
        loop.Stop();
    });

    HeadlessEvents events(webview, panelAnswers, delegate, window);
    for (const std::string name : cocoa::kLoginNavigationEvents)
        events.AddEvent(name, [&facebook, name](const Json::Value& fields, cocoa::WebFrame&) {
            const std::string refused = facebook.playLoginNavigation(name, fields["url"].asString());
            return refused.empty() ? pagedriver::ActOutcome::Acted() : pagedriver::ActOutcome::Refused(refused);
        });
    pagedriver::ScriptOutcome outcome;
    std::atomic<bool> leftRunning{false};
    const std::chrono::milliseconds scriptEndWait = pagedriver::ScriptEndWait(bundle->Setting(kScriptEndWaitSetting));
    // Started before the program starts threads and a backend of its own, so that they
    // cannot take the last one it may have; it plays once the program has launched.
    std::promise<void> launched;
    std::shared_future<void> launchedOnce = launched.get_future().share();
    const bool playing = StartDetachedThread([&, launchedOnce] {
        launchedOnce.wait();
        pagedriver::PlayScript(
            script, out,
            [&](pagedriver::Line&& line) {
                auto acted = std::make_shared<std::promise<pagedriver::ActOutcome>>();
                // Handed over, not copied: a line may be long.
                auto held = std::make_shared<pagedriver::Line>(std::move(line));
                loop.Post([&, acted, held] {
                    acted->set_value(closed ? pagedriver::ActOutcome::Refused("the window is closed")
                                            : events.Act(*held));
                });
                return acted->get_future().get();
            },
            outcome);
        // The end of the script: running commands finish, then the main window closes
        // as the user would close it.
        // An upload runs on the main loop, past the command thread that asked for it.
        const auto running = [&threads, &facebook] {
            std::vector<std::string> names = threads.RunningNames();
            if (facebook.uploadRunning())
                names.push_back("morvuploadfacebook");
            return names;
        };
        if (!pagedriver::WaitForRunningCommands(out, running, scriptEndWait))
            leftRunning = true;
        loop.Post([&] { window.PerformClose(); });
    }, error);
    if (!playing) {
        WriteErrorLine("MacMorvel: cannot start the thread that plays the script: " + error);
        EndProcess(capture, kExitNoThread);
    }
    if (!delegate.awakeFromNib())
        EndProcess(capture, kExitTooOld);
    delegate.applicationDidFinishLaunching();
    launched.set_value();

    loop.Run();
    // Threads still running then are left to the end of the process.
    delegate.applicationWillTerminate();
    EndProcess(capture, outcome.badLines || outcome.timedOut || leftRunning ? kExitScriptError : 0);
}
