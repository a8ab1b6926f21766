#pragma once
// An AppDelegate on doubles: a bundle in a temporary folder, a recording screen and
// page, a recording workspace, a scripted feed, and the fake backend as its channel.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "FileUrl.h"
#include "Log.h"
#include "MacProcessPipe.h"
#include "TempFolder.h"

// Calls into the page, as "name(args...)" texts.
class RecordingPage final : public cocoa::PageHost {
public:
    void CalledIntoPage(const cocoa::WebFrame&, const std::string& function,
                        const std::vector<cocoa::ScriptValue>& args) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({function, args});
    }
    std::vector<std::pair<std::string, std::vector<cocoa::ScriptValue>>> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, std::vector<cocoa::ScriptValue>>> m_calls;
};

// No feed unless a body is given; a silent one answers only when canceled (or after
// the minute a real transfer would give it).
class NoFeed final : public cocoa::FeedFetcher {
public:
    std::string body;
    bool silent = false;
    bool Fetch(const std::string&, std::string& out, std::string& error) override
    {
        if (silent) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_canceled; });
            error = m_canceled ? kCanceled : "timed out";
            return false;
        }
        if (body.empty()) {
            error = "no feed here";
            return false;
        }
        out = body;
        return true;
    }
    void Cancel() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_canceled = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_canceled = false;
};

struct ShellFixture {
    CTempFolder folder{"macshell"};
    std::string bundlePath = folder.Path("Morvel.app");
    std::string resources = bundlePath + "/Resources";
    cocoa::MainLoop loop;
    cocoa::BackgroundThreads threads{[this] { loop.Wake(); }};
    cocoa::RecordingUi ui;
    RecordingPage page;
    cocoa::PanelAnswers panelAnswers;
    cocoa::RecordingWorkspace workspace;
    NoFeed feed;
    cocoa::WebView webview{loop, page, ui};
    cocoa::Window window{ui, "main"};
    cocoa::TextField label{ui, "startupLabel"};
    cocoa::MenuItem about{ui, "about"}, hide{ui, "hide"}, hideOthers{ui, "hideOthers"}, showAll{ui, "showAll"},
        quit{ui, "quit"};
    std::unique_ptr<cocoa::Bundle> bundle;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<int> exits;
    std::vector<std::string> redirected;
    std::string interpreter = FAKE_BACKEND_PROGRAM;

    // `settings` are given as --set would give them.
    explicit ShellFixture(const std::string& systemVersion = "14.2.1",
                          const std::vector<std::pair<std::string, std::string>>& settings = {})
    {
        namespace fs = std::filesystem;
        fs::create_directories(resources + "/html");
        fs::create_directories(resources + "/scripts");
        std::ofstream(bundlePath + "/Info.json") << R"({"CFBundleVersion": "1.2.3", "updateFeed": "http://feed"})";
        std::ofstream(resources + "/strings.json")
            << R"({"Alert_Version_Label": "Too old", "Alert_Version_Message": "Needs 10.5.8",
                  "Alert_Version_Button": "Quit", "Menu_Quit": "Quit Morvel", "Label_Startup": "Starting"})";
        std::ofstream(resources + "/html/index.html") << "<title>Morvel page</title>";
        std::ofstream(resources + "/fake-modes") << "\n";
        cocoa::Settings bundleSettings;
        bundleSettings.Set("systemVersion", systemVersion);
        for (const auto& [name, value] : settings)
            bundleSettings.Set(name, value);
        std::string error;
        bundle = cocoa::Bundle::Open(bundlePath, bundleSettings, error);
        EXPECT_TRUE(bundle) << error;
        env.reset(new AppEnvironment{
            loop, threads, *bundle, ui, panelAnswers, workspace, feed, webview, window, label, about, hide,
            hideOthers, showAll, quit,
            [this]() -> std::unique_ptr<ProcessPipe> {
                return std::make_unique<MacProcessPipe>(resources, interpreter);
            },
            [this](const std::string& path, std::string&) {
                redirected.push_back(path);
                return true;
            },
            [this](int status) { exits.push_back(status); }});
        delegate = std::make_unique<AppDelegate>(*env, nullptr);
        webview.SetFrameLoadDelegate(delegate.get());
        webview.SetUIDelegate(delegate.get());
    }

    // A fresh delegate that hands the Facebook commands to `facebook`.
    void UseFacebook(FacebookCommandHandlers* facebook)
    {
        delegate = std::make_unique<AppDelegate>(*env, facebook);
        webview.SetFrameLoadDelegate(delegate.get());
        webview.SetUIDelegate(delegate.get());
    }

    ~ShellFixture()
    {
        if (delegate)
            delegate->applicationWillTerminate();
    }

    // Start-up and the page's load, as the application runs them.
    void Launch()
    {
        ASSERT_TRUE(delegate->awakeFromNib());
        delegate->applicationDidFinishLaunching();
        loop.RunPending();
    }

    // The page's `app.sendMessage(command, args)`.
    void Send(const std::string& command, std::vector<cocoa::ScriptValue> args = {})
    {
        delegate->sendMessage(cocoa::ScriptValue::String(command), cocoa::ScriptValue::Array(std::move(args)));
    }
    // The arguments of each call of the page function.
    std::vector<std::vector<cocoa::ScriptValue>> CallsOf(const std::string& function) const
    {
        std::vector<std::vector<cocoa::ScriptValue>> calls;
        for (const auto& [name, args] : page.Calls())
            if (name == function)
                calls.push_back(args);
        return calls;
    }

    std::string PageAddress() const { return cocoa::FileUrlFromPath(resources + "/html/index.html"); }
};

struct BackendSetup {
    std::string modes;     // the fake backend's mode words
    bool missing = false;  // no interpreter: the shell runs without a channel
};

// A launched shell, with what its commands answered and sent.
struct CommandsFixture : ShellFixture {
    explicit CommandsFixture(const BackendSetup& backend = BackendSetup())
    {
        std::ofstream(resources + "/fake-modes") << backend.modes << "\n";
        if (backend.missing)
            interpreter = folder.Path("no-such-python");
        Launch();
    }
    // Runs the main loop until no command thread runs and their answers are in.
    void Settle()
    {
        EXPECT_TRUE(loop.RunUntil([&] { return threads.Running() == 0; }, std::chrono::seconds(60)));
        loop.RunPending();
    }
    // The first argument of each call of the page function, as text ("" for none).
    std::vector<std::string> Answers(const std::string& function) const
    {
        std::vector<std::string> texts;
        for (const auto& [name, args] : page.Calls())
            if (name == function)
                texts.push_back(args.empty() ? std::string() : args[0].AsString());
        return texts;
    }
    std::string Requests() const { return ReadAll(resources + "/fake-requests.txt"); }
    // The fake backend's reply to the command, in place of its own.
    void SetReply(const std::string& command, const std::string& text) const
    {
        std::filesystem::create_directories(resources + "/fake-replies");
        std::ofstream(resources + "/fake-replies/" + command + ".json", std::ios::binary) << text;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
