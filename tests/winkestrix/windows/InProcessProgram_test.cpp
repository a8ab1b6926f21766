// The Windows program inside the test, in both message-loop modes, with what later
// parts of the program add: a delegate that answers the page, a login service.

#include "InProcessProgram.h"

#include "LoginWindow.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

using namespace winkestrix;
using namespace winkestrix::testing;

namespace {

// Answers every "echo" from the page with the same arguments, as a command would.
class EchoDelegate : public ProcessMessageDelegate {
public:
    // Takes only "echo" messages; for any other name it returns false and leaves the message to
    // other handling.
    bool OnProcessMessageReceived(CefRefPtr<BrowserWindowHandler>, CefRefPtr<CefBrowser> browser, CefProcessId,
                                  CefRefPtr<CefProcessMessage> message) override
    {
        if (message->GetName().ToString() != "echo")
            return false;
        // The reply is a new "echo" message whose argument i is the string "back i" whatever was
        // sent, so [1, "a"] comes back as ["back 0", "back 1"]; it goes to the renderer of the
        // same browser.
        CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("echo");
        for (std::size_t i = 0; i < message->GetArgumentList()->GetSize(); ++i)
            reply->GetArgumentList()->SetString(i, "back " + std::to_string(i));
        browser->SendProcessMessage(PID_RENDERER, reply);
        return true;
    }
};

// A service of the tests, its pages out of reach. Its host holds a service's word: the
// login window ends on any page without one.
const OAuthService kTestService{
    [](const std::string& token) { return "http://login.facebook.invalid/out?t=" + token; }, "Test",
    L"https://www.login.facebook.invalid/done", "http://login.facebook.invalid/authorize",
    L"https://www.login.facebook.invalid/login"};

// Each test runs with the parameter false and with true; true adds --multi-threaded-message-loop
// to the program's arguments.
class InProcessTest : public ::testing::TestWithParam<bool> {
protected:
    // The events reach the program only through its globals, so they expect the main handler,
    // browser and window to exist when a script names them.
    InProcessTest()
    {
        program.Driver().AddEvent("addEcho", [](const Json::Value&, int) {
            g_mainHandler.load()->AddMessageDelegate(new EchoDelegate);
            return std::string();
        });
        program.Driver().AddEvent("openLogin", [](const Json::Value&, int) {
            CefRefPtr<CefBrowser> browser = g_mainHandler.load()->GetBrowser();
            // OpenLoginWindow is posted to the UI thread, not called here; the browser is captured
            // by value so its reference lives until the task runs.
            CefPostTask(TID_UI, CefCreateClosureTask([browser] { OpenLoginWindow(browser, &kTestService, ""); }));
            return std::string();
        });
        program.Driver().AddEvent("mainWindow", [](const Json::Value& fields, int) {
            const HWND main = g_mainWindow.load();
            // Any "do" other than minimize or restore moves the window to 0, 0 and sizes it 900 by
            // 700.
            const std::string action = fields["do"].asString();
            if (action == "minimize")
                ShowWindow(main, SW_MINIMIZE);
            else if (action == "restore")
                ShowWindow(main, SW_RESTORE);
            else
                MoveWindow(main, 0, 0, 900, 700, TRUE);
            return std::string();
        });
        program.Driver().AddEvent("lookAtBrowser", [this](const Json::Value&, int) {
            RECT rect;
            GetWindowRect(g_mainHandler.load()->GetBrowser()->GetHost()->GetWindowHandle(), &rect);
            // Records the browser's outer window size, width then height, from its window
            // rectangle.
            browserSizes.emplace_back(rect.right - rect.left, rect.bottom - rect.top);
            return std::string();
        });
        program.Driver().AddEvent("holdChannel", [this](const Json::Value&, int) {
            // Copies the shared pointer, so the channel object outlives the program's own
            // reference to it.
            heldChannel = g_backend.load();
            return std::string();
        });
        program.Driver().AddEvent("lookAtLogin", [this](const Json::Value&, int) {
            // Keeps the painted text only when DescribeWindow gives a state for the login window.
            if (const auto state = DescribeWindow(g_loginWindow.load()))
                loginPainted = state->painted;
            return std::string();
        });
    }
    // Collects each output line with a "page" member as the called name followed by its arguments
    // in compact JSON, line end included, e.g. first["echo",["back 0","back 1"]].
    std::vector<std::string> PageCalls()
    {
        std::vector<std::string> calls;
        for (const Json::Value& line : program.Lines())
            if (line.isMember("page"))
                calls.push_back(line["page"].asString() + Json::FastWriter().write(line["args"]));
        return calls;
    }

    InProcessProgram program{GetParam()};
    std::vector<PaintedText> loginPainted;
    std::vector<std::pair<int, int>> browserSizes;
    std::shared_ptr<WinProcessPipe> heldChannel;
};

// Names the two instances LibraryLoop and OwnLoop in place of an index.
INSTANTIATE_TEST_SUITE_P(LoopModes, InProcessTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnLoop" : "LibraryLoop"; });

TEST_P(InProcessTest, AnswersReachTheFirstCallbackUntilItIsRemoved)
{
    // Two callbacks are set for echo. The answer to [1, "a"] reaches only the first, and after
    // removal the answer to [1] reaches none. A callback set after that gets the answer to [].
    const int status = program.Play(R"({"event":"addEcho"})"
                                    "\n"
                                    R"({"call":"setMessageCallback","args":["echo",{"$function":"first"}]})"
                                    "\n"
                                    R"({"call":"setMessageCallback","args":["echo",{"$function":"second"}]})"
                                    "\n"
                                    R"({"call":"sendMessage","args":["echo",[1,"a"]]})"
                                    "\n"
                                    R"({"call":"removeMessageCallback","args":["echo"]})"
                                    "\n"
                                    R"({"call":"sendMessage","args":["echo",[1]]})"
                                    "\n"
                                    R"({"call":"setMessageCallback","args":["echo",{"$function":"third"}]})"
                                    "\n"
                                    R"({"call":"sendMessage","args":["echo",[]]})"
                                    "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"first[\"echo\",[\"back 0\",\"back 1\"]]\n", "third[\"echo\",[]]\n"}));
    // No refusal is logged for the echo messages, since the delegate returned true for each.
    EXPECT_TRUE(program.Of("error", "refused message echo from browser 1").empty()) << "the delegate took them";
}

TEST_P(InProcessTest, AfterACrashOldCallbacksStaySilent)
{
    // The crash comes between setting "old" and the first send; neither that send nor any later
    // answer calls "old", only the callback set afterwards.
    const int status = program.Play(R"({"event":"addEcho"})"
                                    "\n"
                                    R"({"call":"setMessageCallback","args":["echo",{"$function":"old"}]})"
                                    "\n"
                                    R"({"event":"crash"})"
                                    "\n"
                                    R"({"call":"sendMessage","args":["echo",[]]})"
                                    "\n"
                                    R"({"call":"setMessageCallback","args":["echo",{"$function":"new"}]})"
                                    "\n"
                                    R"({"call":"sendMessage","args":["echo",[]]})"
                                    "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"new[\"echo\",[]]\n"}));
}

TEST_P(InProcessTest, ALoginWindowShowsItsTextAndFinishesOnceOnClose)
{
    const int status = program.Play(R"({"call":"setMessageCallback","args":["morvsharetest",{"$function":"share"}]})"
                                    "\n"
                                    R"({"event":"openLogin"})"
                                    "\n"
                                    R"({"event":"title","title":"Sign in","window":"login"})"
                                    "\n"
                                    R"({"event":"lookAtLogin"})"
                                    "\n"
                                    R"({"event":"closeWindow","window":"login"})"
                                    "\n"
                                    R"({"call":"removeMessageCallback","args":["morvsharetest"]})"
                                    "\n");
    EXPECT_EQ(status, 0);
    std::vector<Json::Value> logins;
    for (const Json::Value& window : program.Of("ui", "window"))
        if (window["class"].asString() == "morvel-login")
            logins.push_back(window);
    // The login window's class appears in exactly two window lines: its creation at 700 by 400 and
    // its closing.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0]["event"].asString(), "created");
    EXPECT_EQ(logins[0]["width"].asInt(), 700);
    EXPECT_EQ(logins[0]["height"].asInt(), 400);
    EXPECT_EQ(logins[1]["event"].asString(), "closed");
    const auto titles = program.Of("ui", "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]["class"].asString(), "morvel-login");
    // Read during the script by lookAtLogin, after the title event: one text, drawn at 10, 40.
    ASSERT_EQ(loginPainted.size(), 1u);
    EXPECT_EQ(loginPainted[0].text, L"Loading Facebook login page...");
    EXPECT_EQ(loginPainted[0].x, 10);
    EXPECT_EQ(loginPainted[0].y, 40);

    std::string everything;
    for (const Json::Value& line : program.Lines())
        everything += Json::FastWriter().write(line);
    // Closing the window answers the share callback once, with an empty string as its one value;
    // the whole output is printed on failure for tracing.
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"share[\"morvsharetest\",[\"\"]]\n"})) << everything;
    bool removed = false;
    // The last boolean result is the answer to removeMessageCallback, the script's final call, so
    // true means the program still ran it after the window closed.
    for (const Json::Value& line : program.Lines())
        if (line.isMember("result") && line["result"].isBool())
            removed = line["result"].asBool();
    EXPECT_TRUE(removed) << "the program went on after the login window closed";
    // A closed window leaves no token stored for the service.
    EXPECT_EQ(ServiceToken("Test"), "");
}

TEST_P(InProcessTest, ALoginWindowThatCannotBeMadeIsAnsweredAtOnceWithTheEmptyValue)
{
    program.Driver().AddEvent("dropLoginClass", [](const Json::Value&, int) {
        // Without its window class the login window cannot be created.
        UnregisterClassW(g_loginWindowClass.c_str(), GetModuleHandleW(nullptr));
        return std::string();
    });
    // A token is stored first to show that the failed open leaves it alone; it is emptied at the
    // end so later tests start without one.
    SetServiceToken("Test", "kept");
    const int status = program.Play(R"({"call":"setMessageCallback","args":["morvsharetest",{"$function":"share"}]})"
                                    "\n"
                                    R"({"event":"dropLoginClass"})"
                                    "\n"
                                    R"({"event":"openLogin"})"
                                    "\n"
                                    R"({"waitFor":"share","timeout":30})"
                                    "\n");
    EXPECT_EQ(status, 0);
    // The empty answer arrives with no window event in the script, right after openLogin.
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"share[\"morvsharetest\",[\"\"]]\n"}));
    EXPECT_EQ(ServiceToken("Test"), "kept") << "no login took place";
    SetServiceToken("Test", "");
}

TEST_P(InProcessTest, MinimizingLeavesTheBrowserAndRestoringFitsItToTheWindow)
{
    const int status = program.Play(R"({"event":"lookAtBrowser"})"
                                    "\n"
                                    R"({"event":"mainWindow","do":"resize"})"
                                    "\n"
                                    R"({"event":"lookAtBrowser"})"
                                    "\n"
                                    R"({"event":"mainWindow","do":"minimize"})"
                                    "\n"
                                    R"({"event":"lookAtBrowser"})"
                                    "\n"
                                    R"({"event":"mainWindow","do":"restore"})"
                                    "\n"
                                    R"({"event":"lookAtBrowser"})"
                                    "\n");
    EXPECT_EQ(status, 0);
    // After the resize the browser matches the 900 by 700 given to MoveWindow, keeps that size
    // while minimized, and has it again after the restore.
    EXPECT_EQ(browserSizes, (std::vector<std::pair<int, int>>{{800, 684}, {900, 700}, {900, 700}, {900, 700}}));
}

// A window procedure that refuses to make its window.
LRESULT RefuseWindow(HWND, UINT message, WPARAM, LPARAM) { return message == WM_CREATE ? -1 : 0; }

TEST(InProcessStart, WithoutAMainWindowTheLibraryStopsAndTheStatusIs4)
{
    InProcessProgram program(false);
    // The name must be free before the refusing class can take it.
    UnregisterClassW(L"morvel-kestrix", nullptr);
    WNDCLASSEXW refusing;
    // Returning -1 from WM_CREATE makes window creation fail, so wWinMain gets no main window.
    refusing.lpfnWndProc = RefuseWindow;
    refusing.lpszClassName = L"morvel-kestrix";
    ASSERT_NE(RegisterClassExW(&refusing), 0);
    const int status = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    // Frees the name again so later tests can register the program's own class.
    UnregisterClassW(L"morvel-kestrix", nullptr);
    EXPECT_EQ(status, kExitNoMainWindow);
    EXPECT_FALSE(CefPostTask(TID_UI, CefCreateClosureTask([] {}))) << "the library was shut down";
    // The failure is written to debug.log in the resource folder under the program folder.
    EXPECT_NE(ReadWhole(ProgramFolder() + "/resource/debug.log").find("the main window could not be created"),
              std::string::npos);
}

}  // namespace

TEST_P(InProcessTest, AChannelHeldPastTheBrowsersCloseIsClosedNotFreed)
{
    const int status = program.Play(R"({"event":"holdChannel"})"
                                    "\n");
    EXPECT_EQ(status, 0);
    ASSERT_NE(heldChannel, nullptr) << "the main browser had opened the channel";
    // The program's global goes null with the browser, while the copy taken by holdChannel keeps
    // the object.
    EXPECT_EQ(g_backend.load(), nullptr) << "the program's own reference went with the browser";
    std::string reply;
    // The closed channel refuses a command with kFailed and gives an error text, with the object
    // still alive under the holder.
    EXPECT_EQ(heldChannel->run_command("stitch_list", reply), ProcessPipe::kFailed);
    EXPECT_NE(std::wstring(heldChannel->error()), L"");
}
