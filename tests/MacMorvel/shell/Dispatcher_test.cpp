/*
 * Checks how the delegate's sendMessage, commandLine and setMessageCallback route page calls to
 * the command handlers. RecordingHandlers implements both handler interfaces and records each call
 * with its list, its callback and whether it ran on the main loop's thread. It locks a mutex
 * because handlers also run on worker threads. DispatchFixture builds a delegate wired to these
 * handlers and launches it. Its Send makes one page call, waits until the shell's threads have all
 * ended, runs the pending loop work and returns only the calls that this send added.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "ShellFixture.h"

using cocoa::ScriptValue;
using namespace std::chrono_literals;

namespace {

// Records each handler call: its name, whether it ran on the main thread, its list.
class RecordingHandlers final : public PageCommandHandlers, public FacebookCommandHandlers {
public:
    // The loop is kept only to ask whether a call is on its main thread.
    explicit RecordingHandlers(cocoa::MainLoop& loop) : m_loop(loop) {}

    struct Call {
        std::string name;
        bool onMain;
        ArgList args;
        std::string callback;
    };
    // Returns a copy taken under the lock, since worker threads may still be appending.
    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    void morvStitchThumbsThread() override { Record("morvStitchThumbsThread"); }
    void morvStitchThread(const ArgList& a) override { Record("morvStitchThread", a); }
    void morvStitchCancel() override { Record("morvStitchCancel"); }
    void morvRecordAudio() override { Record("morvRecordAudio"); }
    void morvStopRecordAudio() override { Record("morvStopRecordAudio"); }
    void morvSaveAudio() override { Record("morvSaveAudio"); }
    void morvMonitorPlaybackAudio() override { Record("morvMonitorPlaybackAudio"); }
    void morvPlaybackAudio() override { Record("morvPlaybackAudio"); }
    void morvStopPlaybackAudio() override { Record("morvStopPlaybackAudio"); }
    void morvResumeRecord() override { Record("morvResumeRecord"); }
    void morvLaunch(const ArgList& a) override { Record("morvLaunch", a); }
    void morvOpenManual() override { Record("morvOpenManual"); }
    void morvCommand(const ArgList& a, const std::string& cb) override { Record("morvCommand", a, cb); }
    void morvChooseDir() override { Record("morvChooseDir"); }
    void currentVersion() override { Record("currentVersion"); }
    void checkVersion() override { Record("checkVersion"); }
    void backgroundUpdate() override { Record("backgroundUpdate"); }
    void fbLogin() override { Record("fbLogin"); }
    void fbLogout() override { Record("fbLogout"); }
    void cancelUpload() override { Record("cancelUpload"); }
    void abandonLogin() override { Record("abandonLogin"); }
    void morvUpload(const ArgList& a) override { Record("morvUpload", a); }

private:
    // The thread is read before the lock is taken; args and callback default to empty, and only
    // morvCommand passes a callback.
    void Record(const std::string& name, const ArgList& args = {}, const std::string& callback = "")
    {
        const bool onMain = m_loop.IsMainThread();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({name, onMain, args, callback});
    }
    cocoa::MainLoop& m_loop;
    // Mutable so that the const Calls can lock it.
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

struct DispatchFixture : ShellFixture {
    // As a member it is built after the ShellFixture base, so the loop it refers to already
    // exists.
    RecordingHandlers handlers{loop};
    DispatchFixture()
    {
        // A new delegate given these handlers replaces the fixture's own, and the web view's
        // delegates are pointed at it before Launch, so page calls reach the recording.
        delegate = std::make_unique<AppDelegate>(*env, &handlers);
        webview.SetFrameLoadDelegate(delegate.get());
        webview.SetUIDelegate(delegate.get());
        delegate->SetCommandHandlers(&handlers);
        Launch();
    }
    // The page calls app.sendMessage(name, args) and every thread it started ends.
    std::vector<RecordingHandlers::Call> Send(const ScriptValue& name, const ScriptValue& args)
    {
        // The count taken before the call lets Send return only this call's entries, since the
        // list keeps every call since construction.
        const size_t before = handlers.Calls().size();
        // An empty result means the page call raised no script error; a failure comes back as text
        // such as app is undefined.
        EXPECT_EQ(webview.CallFromPage(webview.MainFrame(), "app", "sendMessage", {name, args}), "");
        // Worker handlers have finished once the running count reaches zero; RunPending then runs
        // any work queued on the main loop before the calls are read.
        EXPECT_TRUE(loop.RunUntil([&] { return threads.Running() == 0; }, 30s));
        loop.RunPending();
        const auto all = handlers.Calls();
        return std::vector<RecordingHandlers::Call>(all.begin() + before, all.end());
    }
};

ScriptValue Paths(std::initializer_list<ScriptValue> values)
{
    return ScriptValue::Array(values);
}

}  // namespace

TEST(Dispatcher, EachCommandReachesItsHandlerOnItsThread)
{
    struct Case {
        const char* command;
        std::vector<std::string> handlers;
        bool onMain;
        bool takesList;
    };
    // Each command maps to one handler. onMain says whether that handler runs on the main loop's
    // thread, and takesList says whether it receives the list sent with the command.
    const Case cases[] = {
        {"morvstitchthumbs", {"morvStitchThumbsThread"}, false, false},
        {"morvstitch", {"morvStitchThread"}, false, true},
        {"morvstitchcancel", {"morvStitchCancel"}, false, false},
        {"morvrecordaudio", {"morvRecordAudio"}, false, false},
        {"morvstoprecordaudio", {"morvStopRecordAudio"}, false, false},
        {"morvsaveaudio", {"morvSaveAudio"}, false, false},
        {"morvstopplaybackaudio", {"morvStopPlaybackAudio"}, false, false},
        {"morvresumerecord", {"morvResumeRecord"}, false, false},
        {"morvchoosedir", {"morvChooseDir"}, true, false},
        {"morvlaunch", {"morvLaunch"}, false, true},
        {"morvsharefacebook", {"fbLogin"}, true, false},
        {"morvlogoutfacebook", {"fbLogout"}, true, false},
        {"morvuploadfacebook", {"morvUpload"}, false, true},
        {"morvcancelfacebook", {"cancelUpload"}, true, false},
        {"morvabandonfacebook", {"abandonLogin"}, true, false},
        {"openmanual", {"morvOpenManual"}, false, false},
        {"currentversion", {"currentVersion"}, true, false},
        {"checkversion", {"checkVersion"}, true, false},
        {"backgroundupdate", {"backgroundUpdate"}, true, false},
    };
    for (const Case& c : cases) {
        cocoa::ScopedLogRecorder log;
        DispatchFixture shell;
        const auto calls = shell.Send(ScriptValue::String(c.command),
                                      Paths({ScriptValue::String("/a.jpg"), ScriptValue::String("/b c.jpg")}));
        ASSERT_EQ(calls.size(), c.handlers.size()) << c.command;
        EXPECT_EQ(calls[0].name, c.handlers[0]) << c.command;
        EXPECT_EQ(calls[0].onMain, c.onMain) << c.command;
        if (c.takesList) {
            EXPECT_EQ(calls[0].args, (ArgList{ScriptValue::String("/a.jpg"), ScriptValue::String("/b c.jpg")}))
                << c.command;
        }
        // Every dispatched name is logged inside quotes.
        EXPECT_TRUE(log.Contains(std::string("sendMessage '") + c.command + "'")) << c.command;
    }
}

TEST(Dispatcher, PlaybackStartsAMonitorAndAPlayerEachOnItsOwnThread)
{
    // The run is repeated and the names are sorted, because the two playback threads may record in
    // either order.
    for (int i = 0; i < 5; ++i) {
        DispatchFixture shell;
        const auto calls = shell.Send(ScriptValue::String("morvplaybackaudio"), Paths({}));
        ASSERT_EQ(calls.size(), 2u);
        std::vector<std::string> names{calls[0].name, calls[1].name};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"morvMonitorPlaybackAudio", "morvPlaybackAudio"}));
        EXPECT_FALSE(calls[0].onMain);
        EXPECT_FALSE(calls[1].onMain);
    }
}

TEST(Dispatcher, UnknownAndWronglyCasedNamesDoNothing)
{
    // Matching is exact and case-sensitive. A capital letter, a trailing space, the empty name, an
    // extra letter and the word exit all dispatch nothing.
    for (const char* name : {"MorvStitch", "morvstitch ", "", "morvstitchX", "exit"}) {
        DispatchFixture shell;
        EXPECT_TRUE(shell.Send(ScriptValue::String(name), Paths({})).empty()) << name;
    }
}

TEST(Dispatcher, AnUndefinedElementCutsTheList)
{
    DispatchFixture shell;
    const auto calls = shell.Send(ScriptValue::String("morvstitch"),
                                  Paths({ScriptValue::String("a.jpg"), ScriptValue(), ScriptValue::String("b.jpg")}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, ArgList{ScriptValue::String("a.jpg")});
    const auto empty = shell.Send(ScriptValue::String("morvlaunch"), Paths({ScriptValue()}));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].args.empty());
}

TEST(Dispatcher, ValuesOfTheWrongKindAreCaughtAndLogged)
{
    struct Case {
        ScriptValue name;
        ScriptValue args;
        const char* logged;
    };
    // A value of the wrong type raises an exception. sendMessage catches it and logs the type it
    // got, and no handler runs.
    const Case cases[] = {
        {ScriptValue::String("morvstitch"), ScriptValue::Number(5),
         "exception in sendMessage: expected an array, got number"},
        {ScriptValue::String("morvlaunch"), ScriptValue(), "exception in sendMessage: expected an array, got undefined"},
        {ScriptValue::Number(3), Paths({}), "exception in sendMessage: expected a string, got number"},
    };
    for (const Case& c : cases) {
        cocoa::ScopedLogRecorder log;
        DispatchFixture shell;
        EXPECT_TRUE(shell.Send(c.name, c.args).empty());
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    // A command that takes no list does not look at it.
    DispatchFixture shell;
    // morvstitchthumbs takes no list, so the number sent in its place is never read and the
    // handler still runs once.
    EXPECT_EQ(shell.Send(ScriptValue::String("morvstitchthumbs"), ScriptValue::Number(5)).size(), 1u);
}

TEST(Dispatcher, CommandLineGoesToTheBackendHandlerOnAThreadOfItsOwn)
{
    cocoa::ScopedLogRecorder log;
    DispatchFixture shell;
    cocoa::WebFrame& main = shell.webview.MainFrame();
    // The trailing undefined element is cut, so morvCommand receives only a and b c, together with
    // the callback name.
    const ScriptValue args = Paths({ScriptValue::String("a"), ScriptValue::String("b c"), ScriptValue()});
    EXPECT_EQ(shell.webview.CallFromPage(main, "app", "commandLine", {args, ScriptValue::String("cb")}), "");
    // A string where commandLine expects an array is caught and logged, and nothing is dispatched,
    // so only one call is recorded.
    EXPECT_EQ(shell.webview.CallFromPage(main, "app", "commandLine", {ScriptValue::String("x"), ScriptValue::String("cb")}), "");
    // The commandLine handler runs off the main thread, so the test waits for the thread count to
    // reach zero before reading the calls.
    EXPECT_TRUE(shell.loop.RunUntil([&] { return shell.threads.Running() == 0; }, 30s));
    const auto calls = shell.handlers.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "morvCommand");
    EXPECT_FALSE(calls[0].onMain);
    EXPECT_EQ(calls[0].args, (ArgList{ScriptValue::String("a"), ScriptValue::String("b c")}));
    EXPECT_EQ(calls[0].callback, "cb");
    EXPECT_TRUE(log.Contains("exception in commandLine: expected an array, got string"));
}

TEST(Dispatcher, SetMessageCallbackKeepsOnlyFunctionsOfTheMainFrame)
{
    DispatchFixture shell;
    cocoa::WebFrame& main = shell.webview.MainFrame();
    const auto context = main.WindowObject()->GlobalContext();
    // A function bound to the main frame's global context; only such a function, registered under
    // a string name, is kept.
    const ScriptValue function = ScriptValue::Function("onStitch", context);
    auto set = [&](cocoa::WebFrame& frame, const ScriptValue& name, const ScriptValue& callback) {
        return shell.webview.CallFromPage(frame, "app", "setMessageCallback", {name, callback});
    };
    EXPECT_EQ(set(main, ScriptValue::String("morvstitch"), function), "");
    // These are rejected in turn: a string in place of a function, a function from another context
    // (context + 1000), and a name that is not a string.
    EXPECT_EQ(set(main, ScriptValue::String("text"), ScriptValue::String("onStitch")), "");
    EXPECT_EQ(set(main, ScriptValue::String("other"), ScriptValue::Function("f", context + 1000)), "");
    EXPECT_EQ(set(main, ScriptValue::Number(1), function), "");

    // A sub-frame of our own has `app`, but its functions are not the main frame's.
    cocoa::WebFrame& sub = shell.webview.FrameAt(cocoa::FileUrlFromPath(shell.resources + "/html/sub.html"));
    shell.webview.ClearWindowObject(sub);
    EXPECT_EQ(set(sub, ScriptValue::String("sub"), ScriptValue::Function("f", sub.WindowObject()->GlobalContext())), "");

    // A foreign frame's call fails as where `app` is undefined, and nothing is dispatched.
    cocoa::WebFrame& foreign = shell.webview.FrameAt("https://ads.example/x.html");
    shell.webview.ClearWindowObject(foreign);
    // A foreign frame has no app, so its call fails with the text a page gets for an undefined
    // name, and no handler runs.
    EXPECT_EQ(shell.webview.CallFromPage(foreign, "app", "sendMessage",
                                         {ScriptValue::String("morvstitchthumbs"), Paths({})}),
              "app is undefined");
    EXPECT_TRUE(shell.loop.RunUntil([&] { return shell.threads.Running() == 0; }, 30s));
    EXPECT_TRUE(shell.handlers.Calls().empty());

    // Of all these attempts, only morvstitch with the main frame's function is stored.
    ASSERT_EQ(shell.delegate->jscallbacks().size(), 1u);
    EXPECT_EQ(shell.delegate->jscallbacks().at("morvstitch"), function);
}
