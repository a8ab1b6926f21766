/*
 * Tests LoginWindow and its LoginWebView against a RecordingUi that records every UI action.
 * PlayLoginNavigation replays named navigation events into the window. The tests check four
 * things: the delegate hears each event with the matching address; a close asks the delegate first
 * and happens at most once; a window closed during a delegate call hears nothing more of that
 * load; and hiding or modal running does not close the window. CallLog implements both delegate
 * interfaces, records each call as text, and can close the window from inside a callback. The
 * fixture wires it up as the delegate of both the window and the view.
 */
#include "LoginWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cocoa;

namespace {

// Writes each call as "name address" (the load under way, or the url it was given).
class CallLog : public LoginWebViewDelegate, public LoginWindowDelegate {
public:
    void DidStartProvisionalLoadForFrame(LoginWebView& v) override { Add("start", v.ProvisionalAddress()); }
    void DidReceiveServerRedirectForProvisionalLoadForFrame(LoginWebView& v) override
    {
        Add("serverRedirect", v.ProvisionalAddress());
        // Closing from inside the callback shows what happens to the rest of a load when the
        // window closes during it.
        if (closeOnRedirect)
            window->Close();
    }
    void WillPerformClientRedirectToURL(LoginWebView&, const std::string& url) override { Add("clientRedirect", url); }
    void DidCommitLoadForFrame(LoginWebView& v) override
    {
        Add("commit", v.MainFrameAddress());
        if (closeOnCommit)
            window->Close();
    }
    void DidReceiveTitle(LoginWebView&, const std::string& title) override { Add("title", title); }
    void DidFinishLoadForFrame(LoginWebView& v) override { Add("finish", v.MainFrameAddress()); }
    void WillCloseFrame(LoginWebView& v) override { Add("willClose", v.ProvisionalAddress()); }
    bool WindowShouldClose(LoginWindow&) override
    {
        Add("shouldClose", "");
        // A false result vetoes the close.
        return allowClose;
    }
    void WindowWillClose(LoginWindow&) override { Add("willCloseWindow", ""); }

    std::vector<std::string> calls;
    // Set by the fixture, so that callbacks can close the window they are reporting on.
    LoginWindow* window = nullptr;
    bool allowClose = true, closeOnRedirect = false, closeOnCommit = false;

private:
    void Add(const std::string& name, const std::string& address) { calls.push_back(name + " " + address); }
};

// The members are declared with ui before window because window is built from ui. log's address is
// taken only in the constructor body, after all members exist.
struct LoginWindowFixture {
    LoginWindowFixture()
    {
        log.window = &window;
        window.SetDelegate(&log);
        window.WebView().SetDelegate(&log);
    }
    RecordingUi ui;
    LoginWindow window{ui};
    CallLog log;
};

// Flattens each "loginWindow" record into "action" or "action url", so a whole sequence can be
// compared as one list.
std::vector<std::string> Actions(const RecordingUi& ui)
{
    std::vector<std::string> actions;
    for (const Json::Value& fields : ui.OfKind("loginWindow"))
        actions.push_back(fields["action"].asString() + (fields.isMember("url") ? " " + fields["url"].asString() : ""));
    return actions;
}

TEST(LoginWindow, NavigationsReachTheDelegateWithTheAddressesOfTheLoad)
{
    LoginWindowFixture f;
    // The display function changes only the address shown in the UI's load action; the delegate
    // still sees the raw URL.
    f.window.WebView().SetAddressDisplay([](const std::string& url) { return "shown:" + url; });
    f.window.MakeKeyAndOrderFront();
    f.window.WebView().LoadRequest("https://h/dialog");
    f.window.Center();
    // The first MakeKeyAndOrderFront records "open" and the second records "front".
    f.window.MakeKeyAndOrderFront();
    struct Step {
        const char* event;
        const char* url;
    };
    // A finishLoad with an empty url commits and finishes the current provisional address, here
    // the server redirect's target. willCloseFrame reports the provisional address set by the
    // client redirect.
    const Step steps[] = {{"login.serverRedirect", "https://h/login.php"}, {"login.finishLoad", ""},
                          {"login.title", "Log in"}, {"login.clientRedirect", "https://h/next"},
                          {"login.willCloseFrame", ""}, {"login.finishLoad", "https://h/done"}};
    for (const Step& s : steps)
        EXPECT_EQ(PlayLoginNavigation(f.window, s.event, s.url), "") << s.event;

    EXPECT_EQ(f.log.calls, (std::vector<std::string>{
                               "start https://h/dialog", "serverRedirect https://h/login.php",
                               "commit https://h/login.php", "finish https://h/login.php", "title Log in",
                               "clientRedirect https://h/next", "willClose https://h/next",
                               "commit https://h/done", "finish https://h/done"}));
    EXPECT_EQ(Actions(f.ui), (std::vector<std::string>{"open", "load shown:https://h/dialog", "center", "front"}));
}

TEST(LoginWindow, TheUsersCloseAsksTheDelegateAndClosesOnce)
{
    LoginWindowFixture f;
    f.window.MakeKeyAndOrderFront();
    f.log.allowClose = false;
    EXPECT_EQ(PlayLoginNavigation(f.window, "login.userClose", ""), "");
    EXPECT_FALSE(f.window.IsClosed());
    f.log.allowClose = true;
    EXPECT_EQ(PlayLoginNavigation(f.window, "login.userClose", ""), "");
    EXPECT_TRUE(f.window.IsClosed());
    f.window.Close();
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"shouldClose ", "shouldClose ", "willCloseWindow "}));
    // The second, refused request leaves no UI action; only the allowed close records "close".
    EXPECT_EQ(Actions(f.ui), (std::vector<std::string>{"open", "close"}));
    // A closed window takes no more navigations and tells its view's delegate nothing.
    EXPECT_EQ(PlayLoginNavigation(f.window, "login.finishLoad", "https://h/x"), "the login window is closed");
    f.window.WebView().FinishLoad("https://h/x");
    EXPECT_EQ(f.log.calls.size(), 3u);
}

TEST(LoginWindow, AWindowClosedInsideADelegateCallHearsNothingMoreOfThatLoad)
{
    LoginWindowFixture f;
    f.log.closeOnCommit = true;
    // FinishLoad reports commit before finish, so closing during commit suppresses the finish.
    f.window.WebView().FinishLoad("https://h/a");
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"commit https://h/a", "willCloseWindow "}));

    LoginWindowFixture g;
    g.log.closeOnRedirect = true;
    g.window.WebView().ClientRedirect("https://h/b");
    g.window.WebView().ServerRedirect("https://h/c");
    // Once the first server redirect closes the window, the second one is dropped.
    g.window.WebView().ServerRedirect("https://h/d");
    EXPECT_EQ(g.log.calls, (std::vector<std::string>{"clientRedirect https://h/b", "serverRedirect https://h/c",
                                                     "willCloseWindow "}));
}

TEST(LoginWindow, PanelsHideAndRunModallyWithoutClosing)
{
    LoginWindowFixture f;
    f.window.RunModal();
    f.window.StopModal();
    f.window.OrderOut();
    f.window.OrderOut();
    f.window.SetStartupLabel("Connecting");
    EXPECT_FALSE(f.window.IsClosed());
    EXPECT_FALSE(f.window.IsVisible());
    // Repeating OrderOut on a hidden window adds no second action.
    EXPECT_EQ(Actions(f.ui), (std::vector<std::string>{"runModal", "stopModal", "orderOut", "label"}));
    EXPECT_EQ(f.ui.OfKind("loginWindow").back()["text"].asString(), "Connecting");
    // An unrecognized event name gives an error text naming that event.
    EXPECT_EQ(PlayLoginNavigation(f.window, "login.somethingElse", ""), "unknown login event login.somethingElse");
}

}  // namespace
