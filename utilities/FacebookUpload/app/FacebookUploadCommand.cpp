/*
 * Runs the upload utility on a terminal. Arguments, settings and the navigations file are checked
 * first, and any fault exits with 64. Then a main loop, a Ctrl-C watcher, terminal-backed windows
 * and buttons, and the app delegate are built. The login is driven either by posting the file's
 * navigations to the loop or by a thread that reads the address the user pastes. The loop runs
 * until the delegate calls terminate, whose first code and reason become the exit status and the
 * last message.
 */
#include "FacebookUploadCommand.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "Button.h"
#include "Controls.h"
#include "DetachedThread.h"
#include "FacebookUploadArguments.h"
#include "InterruptWatcher.h"
#include "Log.h"
#include "LoginWindow.h"
#include "MainLoop.h"
#include "MainLoopPortOf.h"
#include "Morvel_Facebook_UploadAppDelegate.h"
#include "NotificationCenter.h"
#include "PageDriverLine.h"
#include "RemovableMedia.h"
#include "ScanFolder.h"
#include "TerminalStatus.h"
#include "TrimBlanks.h"

namespace {

constexpr char kProgram[] = "FacebookUpload";

// Used only for the usage text: it looks for the scan folder among the removable media that the
// settings describe.
std::string ScanFolderOnCard(const cocoa::Settings& settings)
{
    const cocoa::RemovableMedia media = cocoa::RemovableMedia::FromSettings(settings);
    return FindScanFolder(media.MountedRemovableMedia());
}

// The settings that name addresses and network times; false with the bad one.
bool ApplySettings(const cocoa::Settings& settings, facebook::FacebookEndpoints& endpoints,
                   facebook::HttpSettings& http, std::string& error)
{
    // Address settings are applied as given. Only an HTTP value that ApplyHttpSetting refuses
    // stops the run, and settings that were never set keep their defaults.
    for (const settings::SettingSpec& setting : facebook::kFacebookSettings)
        if (const std::optional<std::string> value = settings.Find(setting.name))
            facebook::ApplyFacebookSetting(endpoints, setting.name, *value);
    for (const settings::SettingSpec& setting : facebook::kHttpSettings)
        if (const std::optional<std::string> value = settings.Find(setting.name);
            value && !facebook::ApplyHttpSetting(http, setting.name, *value)) {
            error = std::string("bad setting ") + setting.name + "=" + *value;
            return false;
        }
    return true;
}

struct Navigation {
    std::string event;
    std::string url;
};

bool ReadNavigations(const std::string& path, std::vector<Navigation>& navigations, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (pagedriver::IsBlankLine(text))
            continue;
        pagedriver::Line line;
        const pagedriver::EventLine* event = nullptr;
        if (pagedriver::ParseLine(text, line, error))
            event = std::get_if<pagedriver::EventLine>(&line);
        if (event == nullptr || !event->fields["url"].isConvertibleTo(Json::stringValue)) {
            error = path + " line " + std::to_string(number) + ": " + (error.empty() ? "not a navigation" : error);
            return false;
        }
        navigations.push_back({event->name, event->fields["url"].asString()});
    }
    return true;
}

}  // namespace

int RunFacebookUpload(int argc, const char* const* argv)
{
    FacebookUploadRequest request;
    std::string error;
    if (!ParseFacebookUploadArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), FacebookUploadUsage(ScanFolderOnCard(request.settings)).c_str());
        return kUploadExitUsage;
    }
    if (request.help) {
        std::fputs(FacebookUploadUsage(ScanFolderOnCard(request.settings)).c_str(), stdout);
        return 0;
    }
    facebook::FacebookEndpoints endpoints;
    // These are set before ApplySettings, so settings from the command line are applied after
    // them.
    endpoints.appId = facebook::kUploadUtilityAppId;
    endpoints.scope = facebook::kUploadUtilityScope;
    facebook::HttpSettings http;
    std::vector<Navigation> navigations;
    if (!ApplySettings(request.settings, endpoints, http, error) ||
        (!request.navigations.empty() && !ReadNavigations(request.navigations, navigations, error))) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return kUploadExitUsage;
    }

    // Before any thread starts, so that every thread leaves the signals to the watcher.
    cocoa::MainLoop loop;
    // Only the first Ctrl-C posts to the loop. The posted task runs inside loop.Run, and by then
    // onInterrupt has been set to reach the delegate built below.
    std::atomic<bool> interrupted{false};
    std::function<void()> onInterrupt;
    CInterruptWatcher watcher(
        [&] {
            if (!interrupted.exchange(true))
                loop.Post([&] { onInterrupt(); });
        },
        STDERR_FILENO, kProgram);

    facebook::CMainLoopPortOf<cocoa::MainLoop> port(loop);
    TerminalStatus status;
    cocoa::NotificationCenter center;
    cocoa::Window window(status, "main");
    cocoa::Button logoutButton(status, "logoutButton", "?");
    cocoa::Button loadImageButton(status, "loadImageButton", "Upload pictures");
    cocoa::LoginWindow webWindow(status);
    // Stays negative until the delegate ends the run. terminate keeps the first code and reason,
    // but it stops the loop on every call.
    int exitStatus = -1;
    std::string why;
    Morvel_Facebook_UploadAppDelegate delegate(UploadUtilityEnvironment{
        port, status, center, window, logoutButton, loadImageButton, webWindow, endpoints, http,
        [](const std::string& line) { cocoa::Log(line); }, request.pictures,
        [&](int code, const std::string& reason) {
            if (exitStatus < 0) {
                exitStatus = code;
                why = reason;
            }
            loop.Stop();
        },
        &interrupted});
    onInterrupt = [&] { delegate.interrupt(); };
    delegate.applicationDidFinishLaunching();

    bool readingTerminal = false;
    if (!request.navigations.empty()) {
        // The navigations are played inside the loop once it runs, and each one first checks
        // whether the run has already ended. "logoutButton" entries press the delegate's logout
        // instead of reaching the login window, and a refused navigation is only logged. If the
        // run is still open at the end, loginEnded decides whether to upload or to exit with 2.
        loop.Post([&] {
            for (const Navigation& n : navigations) {
                if (exitStatus >= 0)
                    return;
                const std::string refused = n.event == "logoutButton"
                                                ? std::string()
                                                : cocoa::PlayLoginNavigation(webWindow, n.event, n.url);
                if (n.event == "logoutButton")
                    delegate.logoutButton();
                if (!refused.empty())
                    cocoa::Log(std::string(kProgram) + ": " + refused);
            }
            if (exitStatus < 0)
                delegate.loginEnded();
        });
    } else {
        std::fprintf(stderr, "Open this address in a web browser and log in to Facebook:\n");
        // Only the address goes to stdout and the prompts go to stderr, so stdout can be captured
        // on its own. The flush makes the address appear before the read starts.
        std::fprintf(stdout, "%s\n", endpoints.LoginDialogAddress().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "Then paste here the address the browser ends on, and press Return:\n");
        // Read beside the loop, so that Ctrl-C still works while the user types.
        std::string unread;
        readingTerminal = StartDetachedThread([&] {
            std::string address;
            char c;
            // Reads byte by byte up to a newline, end of input or a read error. An empty line
            // still posts an empty address.
            while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
                address += c;
            address = TrimBlanks(address);
            // The address is fed to the web view as a server redirect, which reaches the
            // delegate's parseLoginURL. If that yields no token, the frame is closed so that a
            // denial address can end the run. Otherwise loginEnded follows.
            loop.Post([&, address] {
                webWindow.WebView().ServerRedirect(address);
                if (delegate.accessToken().empty() && exitStatus < 0)
                    webWindow.WebView().CloseFrame(address);
                if (exitStatus < 0)
                    delegate.loginEnded();
            });
        }, unread);
        // No thread to spare (a limit on processes): no address can come back.
        if (!readingTerminal) {
            std::fprintf(stderr, "%s: cannot read the address: no thread could be started for it: %s\n", kProgram,
                         unread.c_str());
            return kUploadExitNoLogin;
        }
    }

    loop.Run();
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    if (readingTerminal) {
        // The reader may still wait for input: leave without tearing down what it uses.
        std::fflush(nullptr);
        // _Exit runs no destructors or exit handlers and flushes no streams, hence the flush just
        // before it.
        std::_Exit(exitStatus);
    }
    return exitStatus;
}
