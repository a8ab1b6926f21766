/*
 * Tests the cocoa WebView: loading a file fires frame-load delegate calls on a later main-loop
 * turn, each frame gets its own window script object, page script reaches only objects published
 * on that window, and calls into the page go to the PageHost. The Page fixture wires one
 * RecordingDelegate as both frame-load and UI delegate. That delegate publishes itself as "app"
 * whenever a window object is cleared, so page calls to app.sendMessage land in its
 * InvokeFromPage. Several tests step the view by hand with FrameAt, CommitLoad, ClearWindowObject
 * and CloseFrame instead of loading a file.
 */
#include "FileUrl.h"
#include "WebView.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

using namespace cocoa;

namespace {

// Records each call into the page as "<frame address> <function>/<argument count>".
class RecordingHost final : public PageHost {
public:
    void CalledIntoPage(const WebFrame& frame, const std::string& function,
                        const std::vector<ScriptValue>& args) override
    {
        calls.push_back(frame.Address() + " " + function + "/" + std::to_string(args.size()));
    }
    std::vector<std::string> calls;
};

// Records each delegate call as "name last-component" and publishes itself as "app".
class RecordingDelegate final : public WebFrameLoadDelegate, public WebUIDelegate, public WebScriptable {
public:
    std::vector<std::string> heard;
    std::vector<std::string> invoked;

    void DidStartProvisionalLoadForFrame(WebFrame& f) override { Hear("start", f); }
    void DidCommitLoadForFrame(WebFrame& f) override { Hear("commit", f); }
    // Publishes again on every clear, because clearing gives the window a new context without the
    // old values.
    void DidClearWindowObject(WebScriptObject& window, WebFrame& f) override
    {
        Hear("clear", f);
        window.SetValue("app", this);
    }
    void WillCloseFrame(WebFrame& f) override { Hear("close", f); }
    void DidFinishLoadForFrame(WebFrame& f) override { Hear("finish", f); }
    void DidReceiveTitle(const std::string& title, WebFrame&) override { heard.push_back("title " + title); }
    void DidFailLoadWithError(const std::string& e, WebFrame&) override { heard.push_back("fail " + e); }
    void DidFailProvisionalLoadWithError(const std::string& e, WebFrame&) override
    {
        heard.push_back("failProvisional " + e);
    }
    // An empty list; with this delegate removed, the view falls back to its own three items.
    std::vector<std::string> ContextMenuItemsForElement(const std::vector<std::string>&) override { return {}; }
    void RunJavaScriptAlertPanelWithMessage(const std::string& m, WebFrame&) override { heard.push_back("alert " + m); }

    // Only sendMessage is handled. Returning false for any other name makes the view answer
    // "<object>.<name> is not a function".
    bool InvokeFromPage(const std::string& name, const std::vector<ScriptValue>& args, WebFrame&) override
    {
        if (name != "sendMessage")
            return false;
        invoked.push_back(name + "/" + std::to_string(args.size()));
        return true;
    }

private:
    // A frame with no committed address has an empty last component, which gives entries such as
    // "start " with a trailing space.
    void Hear(const std::string& what, WebFrame& f) { heard.push_back(what + " " + LastPathComponent(f.Address())); }
};

// Members are built in declaration order, so loop, host and ui exist before view is built from
// them. The delegate is destroyed before the view.
struct Page {
    MainLoop loop;
    RecordingHost host;
    RecordingUi ui;
    WebView view{loop, host, ui};
    RecordingDelegate delegate;
    Page()
    {
        view.SetFrameLoadDelegate(&delegate);
        view.SetUIDelegate(&delegate);
    }
};

}  // namespace

// LoadRequest fires nothing by itself, and no window object exists until RunPending runs the load.
// The calls then come as start, commit, clear, title, finish. start comes before the address is
// set, hence "start ". The title's whitespace is collapsed and trimmed and "&amp;" is decoded.
TEST(WebView, LoadingAFileFiresTheLoadCallsInAnEngineOrderOnALaterTurn)
{
    CTempFolder folder;
    std::ofstream(folder.path() / "index.html") << "<html><head><TITLE>\n  Morvel &amp; Co\n</title></head></html>";
    Page page;
    const std::string url = FileUrlFromPath(folder.Path("index.html"));
    page.view.MainFrame().LoadRequest(url);
    EXPECT_TRUE(page.delegate.heard.empty());
    EXPECT_EQ(page.view.WindowScriptObject(), nullptr);
    page.loop.RunPending();
    EXPECT_EQ(page.delegate.heard, (std::vector<std::string>{"start ", "commit index.html", "clear index.html",
                                                              "title Morvel & Co", "finish index.html"}));
    EXPECT_EQ(page.view.MainFrame().Address(), url);
    ASSERT_NE(page.view.WindowScriptObject(), nullptr);
    EXPECT_EQ(page.view.WindowScriptObject()->ValueForKey("app"), &page.delegate);
}

// A missing file and an https address both fail before commit. The delegate hears start and then
// failProvisional, and no window object is made.
TEST(WebView, UnreadableOrForeignAddressesFailTheProvisionalLoad)
{
    CTempFolder folder;
    for (const std::string& url : {FileUrlFromPath(folder.Path("missing.html")), std::string("https://host/x.html")}) {
        Page page;
        page.view.MainFrame().LoadRequest(url);
        page.loop.RunPending();
        ASSERT_EQ(page.delegate.heard.size(), 2u) << url;
        EXPECT_EQ(page.delegate.heard[1].rfind("failProvisional ", 0), 0u) << page.delegate.heard[1];
        EXPECT_EQ(page.view.WindowScriptObject(), nullptr);
    }
}

// FrameAt("") is the main frame. An unknown address makes a subframe, the same address returns the
// same frame, and the main frame is also found by its committed address. Each frame's window
// object has its own global context.
TEST(WebView, EachFrameHasItsOwnWindowObjectAndGlobalContext)
{
    Page page;
    WebFrame& main = page.view.FrameAt("");
    page.view.CommitLoad(main, "file:///r/html/index.html");
    page.view.ClearWindowObject(main);
    WebFrame& sub = page.view.FrameAt("https://ads.example/frame.html");
    EXPECT_FALSE(sub.IsMainFrame());
    EXPECT_EQ(&page.view.FrameAt("https://ads.example/frame.html"), &sub);
    EXPECT_EQ(&page.view.FrameAt("file:///r/html/index.html"), &main);
    EXPECT_EQ(sub.WindowObject(), nullptr);
    page.view.ClearWindowObject(sub);
    ASSERT_NE(sub.WindowObject(), nullptr);
    EXPECT_NE(sub.WindowObject()->GlobalContext(), main.WindowObject()->GlobalContext());

    // Clearing again gives a new context without the old values.
    const auto before = main.WindowObject()->GlobalContext();
    sub.WindowObject()->SetValue("app", nullptr);
    page.view.ClearWindowObject(main);
    EXPECT_NE(main.WindowObject()->GlobalContext(), before);
}

// CallFromPage returns the script error text, or an empty string on success. Before a clear
// nothing is published, so "app is undefined". dealloc fails because InvokeFromPage refuses it,
// and an unpublished name is undefined. Only the one sendMessage call with 2 arguments reaches the
// delegate. After CloseFrame the window object is gone and app is undefined again.
TEST(WebView, PageCallsReachOnlyPublishedObjectsAndTheirScriptedFunctions)
{
    Page page;
    WebFrame& main = page.view.FrameAt("");
    const std::vector<ScriptValue> args{ScriptValue::String("morvstitch"), ScriptValue::Array({})};
    EXPECT_EQ(page.view.CallFromPage(main, "app", "sendMessage", args), "app is undefined");
    page.view.ClearWindowObject(main);
    EXPECT_EQ(page.view.CallFromPage(main, "app", "sendMessage", args), "");
    EXPECT_EQ(page.view.CallFromPage(main, "app", "dealloc", args), "app.dealloc is not a function");
    EXPECT_EQ(page.view.CallFromPage(main, "other", "sendMessage", args), "other is undefined");
    EXPECT_EQ(page.delegate.invoked, std::vector<std::string>{"sendMessage/2"});

    page.view.CloseFrame(main);
    EXPECT_EQ(page.view.WindowScriptObject(), nullptr);
    EXPECT_EQ(page.view.CallFromPage(main, "app", "sendMessage", args), "app is undefined");
    EXPECT_EQ(page.delegate.heard.back(), "close ");
}

// Closing a subframe removes it entirely, so asking for its address again gives a fresh frame
// without a window object.
TEST(WebView, ClosedSubFramesGoWhole)
{
    Page page;
    WebFrame& sub = page.view.FrameAt("https://x/y.html");
    page.view.ClearWindowObject(sub);
    page.view.CloseFrame(sub);
    WebFrame& again = page.view.FrameAt("https://x/y.html");
    EXPECT_EQ(again.WindowObject(), nullptr);
}

// CallWebScriptMethod forwards to the host with the frame's address and returns undefined.
// ShowContextMenu asks the UI delegate, records a "contextMenu" UI item with the items, and falls
// back to three items when there is no UI delegate. The alert and FailLoad reach the delegate in
// call order.
TEST(WebView, CallsIntoThePageReachTheHostAndUiDelegateCallsPassThrough)
{
    Page page;
    WebFrame& main = page.view.FrameAt("");
    page.view.CommitLoad(main, "file:///r/html/index.html");
    page.view.ClearWindowObject(main);
    const ScriptValue back = page.view.WindowScriptObject()->CallWebScriptMethod(
        "morvStitchCallback", {ScriptValue::Number(5), ScriptValue::Boolean(false)});
    EXPECT_TRUE(back.IsUndefined());
    EXPECT_EQ(page.host.calls, std::vector<std::string>{"file:///r/html/index.html morvStitchCallback/2"});

    EXPECT_TRUE(page.view.ShowContextMenu(main).empty());
    ASSERT_EQ(page.ui.OfKind("contextMenu").size(), 1u);
    EXPECT_EQ(page.ui.OfKind("contextMenu")[0]["items"].size(), 0u);
    page.view.RunJavaScriptAlert(main, "hi");
    page.view.FailLoad(main, "gone");
    EXPECT_EQ(page.delegate.heard.back(), "fail gone");
    EXPECT_EQ(page.delegate.heard[page.delegate.heard.size() - 2], "alert hi");

    page.view.SetUIDelegate(nullptr);
    EXPECT_EQ(page.view.ShowContextMenu(main).size(), 3u);
}

// TitleOf takes the first <title> element, matched case-insensitively and with attributes allowed,
// but never <titlebar>. Whitespace runs become one space and the ends are trimmed, so "  a\n\tb  "
// gives "a b". Named and numeric entities are decoded. An unclosed or absent title gives "".
TEST(WebView, TitleIsTheFirstTitleElementsText)
{
    struct Case {
        const char* html;
        const char* title;
    };
    const Case cases[] = {
        {"<title>Morvel</title>", "Morvel"},
        {"<TITLE lang=en>  a\n\tb  </TITLE>", "a b"},
        {"<titlebar>x</titlebar><title>y</title>", "y"},
        {"<title>&lt;&quot;x&quot;&gt; &#39;</title>", "<\"x\"> '"},
        {"<title>unclosed", ""},
        {"<p>no title</p>", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebView::TitleOf(c.html), c.title) << c.html;
}
