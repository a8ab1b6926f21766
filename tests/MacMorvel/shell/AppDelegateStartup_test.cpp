/*
 * Builds a ShellFixture, which holds a web view, a window, menu items, a label, a main loop and a
 * resource folder, then starts its delegate with awakeFromNib or Launch and reads back titles, log
 * lines, alerts, sheets and the backend's request file. Some effects show only after
 * loop.RunPending(), such as the label being hidden, so several tests check before and after that
 * call. The tests cover the oldest system that is accepted, which frames receive the `app` object,
 * how page alerts are shown, and the backend pipe from launch to termination.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ShellFixture.h"

using cocoa::ScriptValue;

TEST(AppDelegateStartup, RefusesSystemsOlderThan10_5_8)
{
    struct Case {
        const char* version;
        bool runs;
    };
    // The cases sit on both sides of 10.5.8: releases below it are refused, while 10.5.8 itself
    // and every later major number run.
    const Case cases[] = {{"10.4.11", false}, {"10.5.7", false}, {"10.5.8", true},
                          {"10.6.0", true},   {"11.0.0", true},  {"14.2.1", true}};
    for (const Case& c : cases) {
        cocoa::ScopedLogRecorder log;
        ShellFixture shell(c.version);
        EXPECT_EQ(shell.delegate->awakeFromNib(), c.runs) << c.version;
        shell.loop.RunPending();
        // The version is logged on both branches, whether startup goes on or is refused.
        EXPECT_TRUE(log.Contains(std::string("Mac OX-X Version: ") + c.version)) << c.version;
        const auto alerts = shell.ui.OfKind("alert");
        if (c.runs) {
            EXPECT_TRUE(shell.exits.empty()) << c.version;
            EXPECT_TRUE(alerts.empty()) << c.version;
            EXPECT_EQ(shell.window.Title(), "Morvel page") << c.version;
            // Only a run that goes on redirects its output, and it redirects to console.log in the
            // resource folder.
            EXPECT_EQ(shell.redirected, std::vector<std::string>{shell.resources + "/console.log"});
        } else {
            // A refused system exits once with code 1 after a single critical alert whose only
            // button is Quit, and no page loads, so the window title stays empty.
            EXPECT_EQ(shell.exits, std::vector<int>{1}) << c.version;
            ASSERT_EQ(alerts.size(), 1u) << c.version;
            EXPECT_EQ(alerts[0]["style"].asString(), "critical");
            EXPECT_EQ(alerts[0]["message"].asString(), "Too old");
            EXPECT_EQ(alerts[0]["informative"].asString(), "Needs 10.5.8");
            EXPECT_EQ(alerts[0]["buttons"][0].asString(), "Quit");
            EXPECT_TRUE(shell.redirected.empty()) << c.version;
            EXPECT_EQ(shell.window.Title(), "") << c.version;
        }
    }
}

TEST(AppDelegateStartup, SetsTheTextsLoadsThePageAndHidesTheLabelOnceLoaded)
{
    cocoa::ScopedLogRecorder log;
    ShellFixture shell;
    ASSERT_TRUE(shell.delegate->awakeFromNib());
    EXPECT_EQ(shell.quit.Title(), "Quit Morvel");
    EXPECT_EQ(shell.about.Title(), "");  // no such string: empty
    EXPECT_EQ(shell.label.StringValue(), "Starting");
    EXPECT_FALSE(shell.label.IsHidden());
    // Before RunPending the label still reads Starting; after it the page has finished loading and
    // the label is hidden.
    shell.loop.RunPending();
    EXPECT_TRUE(shell.label.IsHidden());
    EXPECT_EQ(shell.window.Title(), "Morvel page");
    EXPECT_EQ(shell.webview.MainFrame().Address(), shell.PageAddress());
    // Each of the four frame-load delegate calls is logged with the page's file name, or with its
    // title for didReceiveTitle.
    for (const char* line : {"didCommitLoadForFrame: index.html", "didClearWindowObject:forFrame: index.html",
                             "didReceiveTitle: Morvel page", "didFinishLoadForFrame: index.html"})
        EXPECT_TRUE(log.Contains(line)) << line;
    ASSERT_NE(shell.webview.WindowScriptObject(), nullptr);
    // The page's window object exposes the delegate itself under the name app.
    EXPECT_EQ(shell.webview.WindowScriptObject()->ValueForKey("app"), shell.delegate.get());
}

TEST(AppDelegateStartup, AMissingPageFailsItsLoadInTheLog)
{
    cocoa::ScopedLogRecorder log;
    ShellFixture shell;
    // With index.html gone the provisional load fails, and the label stays visible because no load
    // finished.
    std::filesystem::remove(shell.resources + "/html/index.html");
    shell.Launch();
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind with position 0 tests for a prefix, so the path after "cannot read " need not be
        // spelled out here.
        return l.rfind("didFailProvisionalLoadWithError: cannot read ", 0) == 0;
    }));
    EXPECT_FALSE(shell.label.IsHidden());
}

TEST(AppDelegateStartup, AppIsPublishedOnlyToPagesOfTheResourceFolder)
{
    ShellFixture shell;
    shell.Launch();
    const std::string html = shell.resources + "/html";
    struct Case {
        std::string address;
        bool gets;
    };
    // Only file addresses that stay under html/ after their .. segments are resolved get app. A
    // path that climbs out, a sibling folder whose name only begins with html, the html folder
    // itself, another scheme and a file URL with a host all get nothing.
    const Case cases[] = {
        {cocoa::FileUrlFromPath(html + "/other.html"), true},
        {cocoa::FileUrlFromPath(html + "/sub/frame.html"), true},
        {cocoa::FileUrlFromPath(html + "/../console.log"), false},
        {cocoa::FileUrlFromPath(html + "/sub/../../scripts/x.html"), false},
        {cocoa::FileUrlFromPath(html + "x/evil.html"), false},
        {cocoa::FileUrlFromPath(html), false},
        {"https://ads.example/frame.html", false},
        {"file://evil.example" + html + "/index.html", false},
    };
    for (const Case& c : cases) {
        cocoa::WebFrame& frame = shell.webview.FrameAt(c.address);
        shell.webview.ClearWindowObject(frame);
        ASSERT_NE(frame.WindowObject(), nullptr);
        EXPECT_EQ(frame.WindowObject()->ValueForKey("app") != nullptr, c.gets) << c.address;
        shell.webview.CloseFrame(frame);
    }
    // The main frame navigated elsewhere loses `app` with its next window object.
    cocoa::WebFrame& main = shell.webview.MainFrame();
    // Committing a load from another address and then clearing the window object drops app, so a
    // later page call fails as if app were never defined.
    shell.webview.CommitLoad(main, "https://elsewhere.example/");
    shell.webview.ClearWindowObject(main);
    EXPECT_EQ(main.WindowObject()->ValueForKey("app"), nullptr);
    EXPECT_EQ(shell.webview.CallFromPage(main, "app", "sendMessage", {}), "app is undefined");
}

TEST(AppDelegateStartup, PageAlertIsOneSheetWithCloseAndTheContextMenuIsEmpty)
{
    cocoa::ScopedLogRecorder log;
    ShellFixture shell;
    shell.Launch();
    shell.webview.RunJavaScriptAlert(shell.webview.MainFrame(), "Stitched!");
    EXPECT_TRUE(shell.ui.OfKind("sheet").empty());  // queued, not shown in the delegate call
    shell.loop.RunPending();
    const auto sheets = shell.ui.OfKind("sheet");
    // One sheet attaches to the main window with a single Close button, and no application alert
    // is raised.
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]["message"].asString(), "Stitched!");
    EXPECT_EQ(sheets[0]["window"].asString(), "main");
    ASSERT_EQ(sheets[0]["buttons"].size(), 1u);
    EXPECT_EQ(sheets[0]["buttons"][0].asString(), "Close");
    EXPECT_TRUE(shell.ui.OfKind("alert").empty());
    EXPECT_TRUE(log.Contains("runJavaScriptAlertPanelWithMessage: Stitched!"));
    // The web view's context menu has no items.
    EXPECT_TRUE(shell.webview.ShowContextMenu(shell.webview.MainFrame()).empty());
}

TEST(AppDelegateStartup, OpensTheBackendAtLaunchAndClosesItAtTermination)
{
    ShellFixture shell;
    shell.Launch();
    // Launch opens the pipe and applicationWillTerminate closes it again; the backend receives
    // exit as its only request, read back from fake-requests.txt.
    ASSERT_NE(shell.delegate->cmdpipe(), nullptr);
    EXPECT_TRUE(shell.delegate->applicationWillTerminate());
    EXPECT_EQ(shell.delegate->cmdpipe(), nullptr);
    std::ifstream requests(shell.resources + "/fake-requests.txt");
    std::stringstream text;
    text << requests.rdbuf();
    EXPECT_EQ(text.str(), "exit\n");
}

TEST(AppDelegateStartup, WithoutAnInterpreterThePageStillLoadsAndThereIsNoChannel)
{
    ShellFixture shell;
    // With the interpreter pointing at a missing file there is no pipe, yet the page still loads,
    // and termination still succeeds with nothing to close.
    shell.interpreter = shell.folder.Path("no-such-python");
    shell.Launch();
    EXPECT_EQ(shell.delegate->cmdpipe(), nullptr);
    EXPECT_EQ(shell.window.Title(), "Morvel page");
    // The diagnostic button acts as on a failed exchange.
    shell.delegate->buttonAction();
    EXPECT_TRUE(shell.delegate->applicationWillTerminate());
}
