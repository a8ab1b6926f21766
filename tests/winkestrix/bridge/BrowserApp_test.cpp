/*
 * Tests the renderer-side bridge that gives a page a global app object with sendMessage,
 * setMessageCallback and removeMessageCallback, and routes process messages from the browser side
 * to the callbacks a page registered. BridgeTest starts a running library around one BrowserApp
 * whose own-page test accepts only addresses starting with kPage, then opens one browser whose
 * RecordingClient records what reaches the browser side. Its helpers run script in a frame's V8
 * context (CallApp), register recording page functions (SetCallback), send messages to the
 * renderer and wait (SendToPage), call the app's handler directly (Deliver), and read what the
 * browser side received (Received). Every helper runs its V8 work through cef::page::InFrame or
 * InMainFrame, because V8 values can only be made and called inside a context.
 */
#include "AppExtensionHandler.h"
#include "BridgeNames.h"
#include "BrowserApp.h"
#include "CefPage.h"
#include "PageValues.h"
#include "doubles/RecordingClient.h"
#include "doubles/RunningLibrary.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace winkestrix;
using namespace winkestrix::testing;
using cef::doubles::RecordingClient;
using cef::doubles::RunningLibrary;

namespace {

using Arguments = std::function<CefV8ValueList()>;

const std::string kPage = "http://pages.test/index.html";

// The bridge in a running library: one browser on a page, with a recording browser side.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the schemes so CookieSchemesAndProxyAnswers sees only what the app sets, not
        // anything left over.
        CefCookieManager::GetGlobalManager()->SetSupportedSchemes({});
        // The app has to exist, with its own-page test set, before the library starts with it.
        m_app = new BrowserApp;
        // rfind(kPage, 0) == 0 is a prefix test, so kPage followed by a query or a fragment, such
        // as kPage + "?frame=1#top", still counts as the program's page.
        m_app->SetOwnPageTest([](const std::string& address) { return address.rfind(kPage, 0) == 0; });
        m_library = std::make_unique<RunningLibrary>(m_app.get());
        ASSERT_TRUE(m_library->Started());
        m_client = new RecordingClient;
        m_browser = OpenBrowser(m_client);
        ASSERT_TRUE(m_browser);
    }
    void TearDown() override
    {
        // The browser reference is dropped before the library is reset, so it is not still held
        // once the library is gone.
        m_browser = nullptr;
        m_library.reset();
    }

    static CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<RecordingClient> client)
    {
        // CreateBrowser returns before the browser exists; WaitForBrowser blocks until the client
        // has it, and a null result fails the ASSERT in SetUp.
        CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), kPage, CefBrowserSettings());
        return client->WaitForBrowser();
    }

    // app.METHOD(arguments...) in the page (or in the named frame of it): "result X" or
    // "exception TEXT".
    std::string CallApp(const std::string& method, const Arguments& arguments, CefRefPtr<CefBrowser> browser = nullptr,
                        const std::string& frame = "")
    {
        std::string outcome = "(not run)";
        // An empty frame name means the main frame.
        cef::page::InFrame((browser ? browser : m_browser)->GetIdentifier(), frame, [&](CefRefPtr<CefV8Context> context) {
            CefRefPtr<CefV8Value> function = context->GetGlobal()->GetValue("app")->GetValue(method);
            if (!function->IsFunction()) {
                outcome = "not a function";
                return;
            }
            // ExecuteFunction returns null when the function threw, and the message is then read
            // from the function, e.g. "exception Invalid method arguments".
            CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, arguments());
            outcome = result ? "result " + Describe(result)
                             : "exception " + function->GetException()->GetMessage().ToString();
        });
        return outcome;
    }

    // Registers a recording page function as the callback for a name.
    CefRefPtr<PageFunction> SetCallback(const std::string& name, std::function<CefRefPtr<CefV8Value>()> answer = nullptr,
                                        CefRefPtr<CefBrowser> browser = nullptr)
    {
        // The PageFunction records each call as name("message name",[arguments]) and answers with
        // answer's value; a null answer gives none.
        CefRefPtr<PageFunction> function = new PageFunction(name, std::move(answer));
        CefRefPtr<CefV8Value> value;
        // V8 values can only be created inside a context, so the function is made within the main
        // frame.
        cef::page::InMainFrame((browser ? browser : m_browser)->GetIdentifier(), [&](CefRefPtr<CefV8Context>) {
            value = CefV8Value::CreateFunction(name, function.get());
        });
        EXPECT_EQ(CallApp("setMessageCallback", [&] { return CefV8ValueList{Text(name), value}; }, browser),
                  "result undefined");
        return function;
    }

    // Sends from the browser side and waits until the renderer has taken it.
    void SendToPage(CefRefPtr<CefProcessMessage> message, CefRefPtr<CefBrowser> browser = nullptr)
    {
        browser = browser ? browser : m_browser;
        ASSERT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
        // An empty task in the main frame; by the helper's contract it returns once the renderer
        // has taken the message, so callbacks can be checked right after.
        cef::page::InMainFrame(browser->GetIdentifier(), [](CefRefPtr<CefV8Context>) {});
    }

    // What the renderer's own handler answers for a message, on the renderer thread.
    bool Deliver(CefRefPtr<CefProcessMessage> message)
    {
        bool handled = false;
        cef::page::InMainFrame(m_browser->GetIdentifier(), [&](CefRefPtr<CefV8Context> context) {
            // Calls the app's handler directly so that its boolean answer, which the browser side
            // never sees, can be checked.
            handled = m_app->OnProcessMessageReceived(context->GetBrowser(), PID_BROWSER, message);
        });
        return handled;
    }

    // The names and arguments the browser side has received, once count have come.
    std::vector<std::string> Received(std::size_t count)
    {
        // Messages() holds every message received so far, so the result lists all of them, not
        // only the newest count.
        EXPECT_TRUE(m_client->WaitForMessages(count));
        std::vector<std::string> texts;
        for (const auto& message : m_client->Messages())
            texts.push_back(message.name + " " + Describe(message.arguments));
        return texts;
    }

    static CefRefPtr<CefV8Value> Text(const std::string& text) { return CefV8Value::CreateString(text); }
    static CefRefPtr<CefV8Value> Int(int value) { return CefV8Value::CreateInt(value); }
    static CefRefPtr<CefProcessMessage> Message(const std::string& name) { return CefProcessMessage::Create(name); }

    CefRefPtr<BrowserApp> m_app;
    std::unique_ptr<RunningLibrary> m_library;
    CefRefPtr<RecordingClient> m_client;
    CefRefPtr<CefBrowser> m_browser;
};

TEST_F(BridgeTest, SendMessageSendsTheNameAndOnlyAnArrayAsArguments)
{
    EXPECT_EQ(CallApp("sendMessage", [] { return CefV8ValueList{Text("netcheck")}; }), "result undefined");
    // A second argument that is not an array is dropped and sent as [], as "number []" below
    // shows.
    EXPECT_EQ(CallApp("sendMessage", [] { return CefV8ValueList{Text("number"), Int(5)}; }), "result undefined");
    // An empty name, a name that is not a string, or no arguments at all are refused with an
    // exception, and nothing is sent.
    EXPECT_EQ(CallApp("sendMessage", [] { return CefV8ValueList{Text(""), CefV8Value::CreateArray(0)}; }),
              "exception Invalid method arguments");
    EXPECT_EQ(CallApp("sendMessage", [] { return CefV8ValueList{Int(3)}; }), "exception Invalid method arguments");
    EXPECT_EQ(CallApp("sendMessage", [] { return CefV8ValueList{}; }), "exception Invalid method arguments");
    EXPECT_EQ(CallApp("sendMessage", [] {
                  CefRefPtr<CefV8Value> nested = CefV8Value::CreateArray(3);
                  nested->SetValue(0, Int(3));
                  nested->SetValue(1, CefV8Value::CreateNull());
                  nested->SetValue(2, CefV8Value::CreateObject());
                  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(5);
                  array->SetValue(0, Int(1));
                  array->SetValue(1, Text("s"));
                  array->SetValue(2, CefV8Value::CreateBool(true));
                  array->SetValue(3, CefV8Value::CreateDouble(2.5));
                  array->SetValue(4, nested);
                  // Inside the nested array the null and the plain object both go out as null,
                  // giving [3,null,null].
                  return CefV8ValueList{Text("morvcmd"), array};
              }),
              "result undefined");
    EXPECT_EQ(CallApp("sendMessage", [] {
                  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
                  array->SetValue(0, CefV8Value::CreateArray(0));
                  array->SetValue(1, CefV8Value::CreateArray(1));
                  array->GetValue(1)->SetValue(0, CefV8Value::CreateArray(0));
                  return CefV8ValueList{Text("empties"), array};
              }),
              "result undefined");
    // The three refused calls sent nothing, so exactly four messages arrive, in the order they
    // were sent.
    EXPECT_EQ(Received(4), (std::vector<std::string>{
                               "netcheck []",
                               "number []",
                               "morvcmd [1,\"s\",true,2.5,[3,null,null]]",
                               "empties [[],[[]]]",
                           }));
}

TEST_F(BridgeTest, ArgumentsReachThePageCallbackWithNullsForBinaryAndDictionary)
{
    CefRefPtr<PageFunction> callback = SetCallback("morvstitch");
    CefRefPtr<CefProcessMessage> message = Message("morvstitch");
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    arguments->SetInt(0, 40);
    arguments->SetBool(1, false);
    arguments->SetString(2, "/out/Stitch1-2.jpg");
    const char bytes[] = "b";
    arguments->SetBinary(3, CefBinaryValue::Create(bytes, 1));
    // Binary and dictionary arguments have no form in the page and arrive as null; the callback
    // gets the message name followed by the list.
    arguments->SetDictionary(4, CefDictionaryValue::Create());
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    nested->SetDouble(0, 0.25);
    arguments->SetList(5, nested);
    SendToPage(message);
    EXPECT_EQ(callback->Calls(),
              (std::vector<std::string>{"morvstitch(\"morvstitch\",[40,false,\"/out/Stitch1-2.jpg\",null,null,[0.25]])"}));
}

TEST_F(BridgeTest, FirstCallbackIsKeptUntilRemovedAndOnlyThenReplaced)
{
    CefRefPtr<PageFunction> first = SetCallback("netcheck");
    // The second registration is ignored while the first one is in place.
    CefRefPtr<PageFunction> second = SetCallback("netcheck");
    SendToPage(Message("netcheck"));
    EXPECT_EQ(first->Calls().size(), 1u);
    EXPECT_TRUE(second->Calls().empty()) << "a second registration is ignored";

    // The removal answers true when a callback was removed and false when none was set.
    EXPECT_EQ(CallApp("removeMessageCallback", [] { return CefV8ValueList{Text("netcheck")}; }), "result true");
    EXPECT_EQ(CallApp("removeMessageCallback", [] { return CefV8ValueList{Text("netcheck")}; }), "result false");
    SendToPage(Message("netcheck"));
    EXPECT_EQ(first->Calls().size(), 1u) << "removed";

    CefRefPtr<PageFunction> third = SetCallback("netcheck");
    SendToPage(Message("netcheck"));
    EXPECT_EQ(third->Calls().size(), 1u);
    EXPECT_EQ(first->Calls().size(), 1u);

    EXPECT_EQ(CallApp("removeMessageCallback", [] { return CefV8ValueList{}; }), "exception Invalid method arguments");
    EXPECT_EQ(CallApp("setMessageCallback", [] { return CefV8ValueList{Text("x"), Text("not a function")}; }),
              "exception Invalid method arguments");
    EXPECT_EQ(CallApp("setMessageCallback", [] { return CefV8ValueList{Text("x")}; }),
              "exception Invalid method arguments");
}

TEST_F(BridgeTest, OnlyFramesShowingTheProgramsPageReachTheNativesAndGetMessages)
{
    CefRefPtr<PageFunction> pages = SetCallback("morvsharefacebook");
    const int id = m_browser->GetIdentifier();
    // Loads a frame "ad" from another origin and a frame "own" showing kPage with a query and a
    // fragment.
    ASSERT_TRUE(cef::page::Load(id, "ad", "https://other.example/f"));
    ASSERT_TRUE(cef::page::Load(id, "own", kPage + "?frame=1#top"));
    CefRefPtr<PageFunction> stolen = new PageFunction("stolen", nullptr);
    const auto call = [&](const std::string& frame, const std::string& method, const Arguments& arguments) {
        return CallApp(method, arguments, nullptr, frame);
    };
    const auto named = [](const std::string& name) { return [name] { return CefV8ValueList{Text(name)}; }; };
    const auto withFunction = [&](const std::string& frame) {
        return [&, frame] {
            CefRefPtr<CefV8Value> function;
            cef::page::InFrame(id, frame, [&](CefRefPtr<CefV8Context>) {
                function = CefV8Value::CreateFunction("stolen", stolen.get());
            });
            return CefV8ValueList{Text("morvsharefacebook"), function};
        };
    };
    // kRefusedFrame is the exception text for a call from a frame that is not the program's page.
    const std::string refused = std::string("exception ") + kRefusedFrame;

    EXPECT_EQ(call("ad", "sendMessage", named("morvcmd")), refused);
    EXPECT_EQ(call("ad", "removeMessageCallback", named("morvsharefacebook")), refused);
    EXPECT_EQ(call("ad", "setMessageCallback", withFunction("ad")), refused);
    // The own frame passes the prefix test despite its query and fragment.
    EXPECT_EQ(call("own", "sendMessage", named("from own frame")), "result undefined");
    EXPECT_EQ(Received(1), std::vector<std::string>{"from own frame []"});

    SendToPage(Message("morvsharefacebook"));
    // The ad frame's attempt to take the callback was refused, so the page's callback still gets
    // the message.
    EXPECT_EQ(pages->Calls().size(), 1u) << "the page keeps its callback";
    EXPECT_TRUE(stolen->Calls().empty());

    // Whatever the main frame shows next, it is no longer the program's page.
    ASSERT_TRUE(cef::page::Load(id, "", "https://other.example/"));
    EXPECT_EQ(call("", "sendMessage", named("morvcmd")), refused);
    EXPECT_EQ(call("", "setMessageCallback", withFunction("")), refused);
    SendToPage(Message("morvsharefacebook"));
    EXPECT_TRUE(stolen->Calls().empty());
    // The refused send from the main frame added nothing, so the one message from the own frame is
    // all there is.
    EXPECT_EQ(m_client->Messages().size(), 1u);
}

TEST_F(BridgeTest, ACallbackHandlesTheMessageOnlyByReturningTrue)
{
    struct Case {
        const char* name;
        std::function<CefRefPtr<CefV8Value>()> answer;
        bool handled;
    };
    const Case cases[] = {
        {"answers-true", [] { return CefV8Value::CreateBool(true); }, true},
        {"answers-false", [] { return CefV8Value::CreateBool(false); }, false},
        {"answers-one", [] { return CefV8Value::CreateInt(1); }, false},
        {"answers-text", [] { return CefV8Value::CreateString("true"); }, false},
        {"answers-nothing", nullptr, false},
    };
    for (const auto& c : cases) {
        SetCallback(c.name, c.answer);
        // Only a boolean true counts as handled; 1, the text "true", no answer, a throwing
        // callback and a name nobody listens for all count as not handled.
        EXPECT_EQ(Deliver(Message(c.name)), c.handled) << c.name;
    }
    CefRefPtr<CefV8Value> throwing;
    cef::page::InMainFrame(m_browser->GetIdentifier(), [&](CefRefPtr<CefV8Context>) {
        throwing = CefV8Value::CreateFunction("t", new PageFunction("t", nullptr, "page error"));
    });
    CallApp("setMessageCallback", [&] { return CefV8ValueList{Text("throws"), throwing}; });
    EXPECT_FALSE(Deliver(Message("throws")));
    EXPECT_FALSE(Deliver(Message("nobody-listens")));
}

TEST_F(BridgeTest, ReleasingAContextDropsEveryCallbackOfItAndOnlyThose)
{
    CefRefPtr<RecordingClient> otherClient = new RecordingClient;
    CefRefPtr<CefBrowser> other = OpenBrowser(otherClient);
    ASSERT_TRUE(other);
    CefRefPtr<PageFunction> a = SetCallback("a");
    CefRefPtr<PageFunction> b = SetCallback("b");
    CefRefPtr<PageFunction> elsewhere = SetCallback("a", nullptr, other);

    // Loading the page again releases the main frame's old context, and with it callbacks a and b.
    m_browser->GetMainFrame()->LoadURL("http://pages.test/index.html?again");
    // Waits until the new page is in place by reading the URL from the current main-frame context.
    ASSERT_TRUE(WaitUntil([&] {
        std::string url;
        cef::page::InMainFrame(m_browser->GetIdentifier(),
                               [&](CefRefPtr<CefV8Context> context) { url = context->GetFrame()->GetURL().ToString(); });
        return url == "http://pages.test/index.html?again";
    }));
    SendToPage(Message("a"));
    SendToPage(Message("b"));
    SendToPage(Message("a"), other);
    EXPECT_TRUE(a->Calls().empty());
    EXPECT_TRUE(b->Calls().empty());
    EXPECT_EQ(elsewhere->Calls().size(), 1u) << "the other browser's page is still there";
    // "a" is no longer registered, so removing it answers false.
    EXPECT_EQ(CallApp("removeMessageCallback", [] { return CefV8ValueList{Text("a")}; }), "result false");
}

TEST_F(BridgeTest, ReflectEchoesOneStringAndPassesOtherFormsToThePage)
{
    CefRefPtr<PageFunction> fullName = SetCallback("reflect_x");
    CefRefPtr<PageFunction> echoed = SetCallback("reflect_threadclean");

    CefRefPtr<CefProcessMessage> clean = Message("reflect_threadclean");
    clean->GetArgumentList()->SetString(0, "morvstitch");
    // A reflect_ message with exactly one string argument goes back to the browser side with the
    // prefix cut, e.g. reflect_threadclean with "morvstitch" arrives as threadclean
    // ["morvstitch"].
    SendToPage(clean);
    CefRefPtr<CefProcessMessage> none = Message("reflect_x");
    SendToPage(none);
    CefRefPtr<CefProcessMessage> two = Message("reflect_x");
    two->GetArgumentList()->SetString(0, "a");
    two->GetArgumentList()->SetString(1, "b");
    // No argument, two arguments or one non-string argument are not echoed and reach the page's
    // callback under the full name.
    SendToPage(two);
    CefRefPtr<CefProcessMessage> number = Message("reflect_x");
    number->GetArgumentList()->SetInt(0, 7);
    SendToPage(number);
    CefRefPtr<CefProcessMessage> last = Message("reflect_done");
    // An empty string still counts as one string, so this is echoed too, and Received(2) waits for
    // both echoes.
    last->GetArgumentList()->SetString(0, "");
    SendToPage(last);

    EXPECT_EQ(Received(2), (std::vector<std::string>{"threadclean [\"morvstitch\"]", "done [\"\"]"}));
    EXPECT_TRUE(echoed->Calls().empty()) << "an echoed message never reaches the page";
    EXPECT_EQ(fullName->Calls(), (std::vector<std::string>{"reflect_x(\"reflect_x\",[])",
                                                           "reflect_x(\"reflect_x\",[\"a\",\"b\"])",
                                                           "reflect_x(\"reflect_x\",[7])"}));
}

TEST_F(BridgeTest, FocusIsReportedOnlyWhenEditableChanges)
{
    const int id = m_browser->GetIdentifier();
    cef::page::MoveFocus(id, false);        // not editable at the start: nothing
    cef::page::MoveFocus(id, true);         // into a text field
    cef::page::MoveFocus(id, true);         // to another text field: nothing
    cef::page::MoveFocus(id, false);        // to the page body
    cef::page::MoveFocus(id, std::nullopt);  // nowhere: still not editable
    cef::page::MoveFocus(id, true);
    cef::page::MoveFocus(id, std::nullopt);
    // The echo of this marker comes after every focus message, so once it arrives the focus
    // reports are complete.
    CefRefPtr<CefProcessMessage> marker = Message("reflect_end");
    marker->GetArgumentList()->SetString(0, "");
    SendToPage(marker);
    const std::string focus = kFocusedNodeChanged;
    // Five messages: the four changes of editability and the marker; moves that keep editability
    // the same send nothing.
    EXPECT_EQ(Received(5), (std::vector<std::string>{focus + " [true]", focus + " [false]", focus + " [true]",
                                                     focus + " [false]", "end [\"\"]"}));
}

TEST_F(BridgeTest, AnUnknownNativeThrows)
{
    CefRefPtr<AppExtensionHandler> handler = new AppExtensionHandler(m_app);
    CefString exception;
    bool handled = false;
    cef::page::InMainFrame(m_browser->GetIdentifier(), [&](CefRefPtr<CefV8Context>) {
        CefRefPtr<CefV8Value> retval;
        // Execute answers true for the unknown name "sendMessages" but sets an exception, so the
        // call is taken and fails rather than being passed on.
        handled = handler->Execute("sendMessages", nullptr, {Text("x")}, retval, exception);
    });
    EXPECT_TRUE(handled);
    EXPECT_EQ(exception.ToString(), "Invalid method arguments");
    // openWindow is not defined on the app object at all.
    EXPECT_EQ(CallApp("openWindow", [] { return CefV8ValueList{}; }), "not a function");
}

TEST_F(BridgeTest, CookieSchemesAndProxyAnswers)
{
    // SetUp cleared the schemes, so a count of two shows the app set them itself.
    EXPECT_TRUE(WaitUntil([] { return CefCookieManager::GetGlobalManager()->GetSupportedSchemes().size() == 2; }));
    const auto schemes = CefCookieManager::GetGlobalManager()->GetSupportedSchemes();
    EXPECT_EQ(schemes[0].ToString(), "http");
    EXPECT_EQ(schemes[1].ToString(), "https");

    CefProxyInfo direct;
    direct.proxyList = "left alone";
    // The answer is a direct connection; an empty proxy text is not copied, so proxyList keeps
    // what was there.
    m_app->GetProxyForUrl("https://graph.example/me/photos", direct);
    EXPECT_EQ(direct.proxyType, CEF_PROXY_TYPE_DIRECT);
    EXPECT_EQ(direct.proxyList.ToString(), "left alone") << "an empty proxy text is not copied";
}

TEST(AppExtensionScript, IsTheExactTextThePageRuns)
{
    const std::string script = kAppExtensionScript;
    // The length and the text are both fixed, so any change to the script changes what every page
    // runs.
    EXPECT_EQ(script.size(), 448u);
    EXPECT_EQ(script,
              "var app;if (!app)  app = {};(function() {  app.sendMessage = function(name, arguments) {    native "
              "function sendMessage();    return sendMessage(name, arguments);  };  app.setMessageCallback = "
              "function(name, callback) {    native function setMessageCallback();    return "
              "setMessageCallback(name, callback);  };  app.removeMessageCallback = function(name) {    native "
              "function removeMessageCallback();    return removeMessageCallback(name);  };})();");
    EXPECT_STREQ(kAppExtensionName, "v8/app");
}

}  // namespace
