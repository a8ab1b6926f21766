// The page's logins of the headless Windows program end to end: the login window opens
// on the service's address, the driver navigates it, and its close answers the page.

#include "LoginScript.h"

#include "RecordingHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The value of each share reply under that name.
std::vector<std::string> Values(const PageRun& run, const std::string& name)
{
    // Each reply must hold exactly one element; its text is collected in reply order.
    std::vector<std::string> values;
    for (const Json::Value& reply : Replies(run, name)) {
        EXPECT_EQ(reply.size(), 1u);
        values.push_back(reply[0].asString());
    }
    return values;
}

// Collects the ui window events of the login class that match the given event, such as created or
// closed.
std::vector<Json::Value> LoginWindows(const PageRun& run, const std::string& event)
{
    std::vector<Json::Value> windows;
    for (const Json::Value& window : run.Of("ui", "window"))
        if (window["class"] == "morvel-login" && window["event"] == event)
            windows.push_back(window);
    return windows;
}

// The addresses the login windows' main frames loaded, in order.
std::vector<std::string> LoginLoads(const PageRun& run)
{
    std::vector<std::string> urls;
    // Loads from browser 1 are skipped, and only loads with an empty frame are kept.
    for (const Json::Value& load : run.Of("ui", "load"))
        if (load["browser"].asInt() != 1 && load["frame"] == "")
            urls.push_back(load["url"].asString());
    return urls;
}

TEST(WinkestrixLogins, AFacebookLoginGivesItsTokenToThePageAndTheUploadAndTheLogoutTakesItBack)
{
    CRecordingHttpServer server(R"({"default":{"status":200,"body":"{\"id\":\"1\"}"}})");
    WinkestrixFolder folder;
    const std::string photo = folder.backend.path("photo.jpg");
    std::ofstream(photo, std::ios::binary) << std::string(100, 'p');
    // The token holds a plus and a percent escape. The page receives ab c%2Bd, so the plus becomes
    // a space and %2B is left as it is.
    const std::string token = "ab+c%2Bd";
    std::vector<std::string> switches = kTestHosts;
    switches.push_back("--upload-address=" + server.BaseAddress() + "/me/photos");
    // The redirect loaded in the child frame does not end the login; only the later main-frame
    // load does. The second logout has no token left and is ended by the user closing the window.
    const PageRun run = folder.Play(
        Listen("morvsharefacebook") + Listen("morvuploadfacebook") + Send("morvsharefacebook") +
            LoginLoad(kFacebookRedirect + "#access_token=" + token + "&expires_in=1", "child") +
            R"({"event":"console","window":"login","message":"seen","line":3,"source":")" + kFacebookRedirect +
            "#access_token=" + token + "\"}\n" +
            LoginLoad(kFacebookRedirect + "#access_token=" + token + "&expires_in=1") + Wait("morvsharefacebook") +
            Send("morvuploadfacebook", Strings({photo})) + Wait("morvuploadfacebook", 1, R"({"1":{"2":true}})") +
            Send("morvlogoutfacebook") + LoginLoad("https://www.facebook.test/login.php") +
            Wait("morvsharefacebook", 2) + Send("morvlogoutfacebook") + kUserCloses + Wait("morvsharefacebook", 3) +
            Send("morvuploadfacebook", Strings({photo})) + Wait("morvuploadfacebook", 2, R"({"1":{"2":true}})"),
        switches);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Values(run, "morvsharefacebook"), (std::vector<std::string>{"ab c%2Bd", "", ""}));
    // Three windows open: one for the login and one for each logout, all 700 by 400.
    const std::vector<Json::Value> opened = LoginWindows(run, "created");
    ASSERT_EQ(opened.size(), 3u);
    for (const Json::Value& window : opened) {
        EXPECT_EQ(window["width"].asInt(), 700);
        EXPECT_EQ(window["height"].asInt(), 400);
    }
    EXPECT_EQ(LoginWindows(run, "closed").size(), 3u);
    // Recorded addresses show the token as ***. The child frame's load is absent, since only
    // main-frame loads are listed.
    EXPECT_EQ(LoginLoads(run),
              (std::vector<std::string>{
                  kFacebookAuthorize, kFacebookRedirect + "#access_token=***&expires_in=1",
                  "https://m.facebook.test/logout.php?confirm=1&access_token=***&next=https://www.facebook.test/login.php",
                  "https://www.facebook.test/login.php", kFacebookAuthorize}));

    const std::vector<RecordedRequest> uploads = server.Requests();
    ASSERT_EQ(uploads.size(), 2u);
    // The first upload carries the token; the second, sent after the logout, must not.
    EXPECT_NE(uploads[0].body.find("ab c%2Bd"), std::string::npos) << "the upload carries the login's token";
    EXPECT_EQ(uploads[1].body.find("ab c"), std::string::npos) << "after the logout the token is gone";
    EXPECT_NE(folder.ConsoleLog().find(kFacebookRedirect + "#access_token=***"), std::string::npos)
        << folder.ConsoleLog();
    // The token's tail may appear only in the page's replies, not in other output, stderr or
    // either log.
    ExpectNowhereButInReplies(run, folder, "c%2Bd");
}

TEST(WinkestrixLogins, EvernoteLogsInAtTheBackendsAddressOrEndsAtOnceWithoutOne)
{
    // Runs once with a login address from the backend and once without one.
    for (const bool backendAnswers : {true, false}) {
        SCOPED_TRACE(backendAnswers);
        WinkestrixFolder folder;
        folder.backend.set_reply("evernoteurl",
                                 backendAnswers
                                     ? R"({"status":"ok","url":"https://www.evernote.test/OAuth.action?oauth_token=req"})"
                                     : R"({"status":"error"})");
        // The redirect is scripted only when a login window will be open to receive it.
        const std::string redirect = backendAnswers
                                         ? LoginLoad(kEvernoteRedirect + "?oauth_token=x&oauth_verifier=v&sandbox_lnb=false")
                                         : "";
        const PageRun run = folder.Play(Listen("morvshareevernote") + Send("morvshareevernote") + redirect +
                                            Wait("morvshareevernote"),
                                        kTestHosts);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // With an address, the page gets the verifier v. Without one, the window opens on the
        // redirect address itself and the login ends at once with an empty value.
        EXPECT_EQ(Values(run, "morvshareevernote"), std::vector<std::string>{backendAnswers ? "v" : ""});
        const std::vector<std::string> loads = LoginLoads(run);
        ASSERT_FALSE(loads.empty());
        // The oauth token in the first load is masked as ***.
        EXPECT_EQ(loads[0], backendAnswers ? "https://www.evernote.test/OAuth.action?oauth_token=***" : kEvernoteRedirect);
        EXPECT_EQ(LoginWindows(run, "closed").size(), 1u);
        EXPECT_NE(folder.backend.requests().find("evernoteurl\n"), std::string::npos);
        if (backendAnswers)
            ExpectNowhereButInReplies(run, folder, "oauth_verifier=v");
    }
}

// Covers each way a login can end without a token-bearing redirect. Each case must give exactly
// one reply per share, carrying whatever token the handler already holds.
TEST(WinkestrixLogins, EachWayALoginEndsWithoutARedirectRepliesOnceWithTheHandlersToken)
{
    const struct {
        const char* name;
        std::string steps;
        std::vector<std::string> values;
        // Zero means one window per value; the second-share case gets two values from a single
        // window.
        std::size_t windows = 0;  // when not one a value
    } cases[] = {
        {"refused", LoginLoad(kFacebookRedirect + "?error=access_denied&error_reason=user_denied"), {""}},
        {"elsewhere", LoginLoad("https://elsewhere.test/"), {""}},
        {"user closes", kUserCloses, {""}},
        {"abandoned", Send("morvabandonfacebook"), {""}},
        {"a second share", Send("morvsharefacebook") + kUserCloses, {"", ""}, 1},
        {"closed after a login",
         LoginLoad(kFacebookRedirect + "#access_token=t1") + Wait("morvsharefacebook") + Send("morvsharefacebook") +
             kUserCloses,
         {"t1", "t1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WinkestrixFolder folder;
        // The leading abandon comes before any share, and the window counts below show it opens no
        // window.
        const PageRun run = folder.Play(Listen("morvsharefacebook") + Send("morvabandonfacebook") +
                                            Send("morvsharefacebook") + c.steps +
                                            Wait("morvsharefacebook", static_cast<int>(c.values.size())),
                                        kTestHosts);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Values(run, "morvsharefacebook"), c.values);
        // The created and closed counts must match, so no login window is left open.
        const std::size_t windows = c.windows ? c.windows : c.values.size();
        EXPECT_EQ(LoginWindows(run, "created").size(), windows);
        EXPECT_EQ(LoginWindows(run, "closed").size(), windows);
    }
}

TEST(WinkestrixLogins, EveryShareOrLogoutWhileTheWindowIsOpenGetsAnAnswerOfItsOwn)
{
    // The same service waits for the open window; another service is refused at once,
    // naming the login that runs; either way the open window goes on to its answer.
    WinkestrixFolder folder;
    // All three Facebook calls wait and get t2 from one redirect, the logout included. The Dropbox
    // calls and the Evernote share are each refused with login_running, naming Facebook.
    const PageRun run = folder.Play(
        Listen("morvsharefacebook") + Listen("morvsharedropbox") + Listen("morvshareevernote") +
            Send("morvsharefacebook") + Send("morvsharefacebook") + Send("morvlogoutfacebook") +
            Send("morvsharedropbox") + Send("morvlogoutdropbox") + Wait("morvsharedropbox", 2) +
            Send("morvshareevernote") + Wait("morvshareevernote") +
            LoginLoad(kFacebookRedirect + "#access_token=t2&expires_in=1") + Wait("morvsharefacebook", 3) +
            // Once closed, the next one opens a window of its own.
            Send("morvsharedropbox") + LoginLoad("https://www.dropbox.test/morvelkestrix_login_success#access_token=d1") +
            Wait("morvsharedropbox", 3),
        kTestHosts);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Values(run, "morvsharefacebook"), (std::vector<std::string>{"t2", "t2", "t2"}));
    const std::vector<Json::Value> dropbox = Replies(run, "morvsharedropbox");
    ASSERT_EQ(dropbox.size(), 3u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CompactJson(dropbox[i]), R"(["","login_running","Facebook"])");
    EXPECT_EQ(CompactJson(dropbox[2]), R"(["d1"])");
    ASSERT_EQ(Replies(run, "morvshareevernote").size(), 1u);
    EXPECT_EQ(CompactJson(Replies(run, "morvshareevernote")[0]), R"(["","login_running","Facebook"])");
    // Two windows open: the Facebook one, and the Dropbox one that opens once the first has
    // closed.
    EXPECT_EQ(LoginWindows(run, "created").size(), 2u);
    EXPECT_EQ(LoginWindows(run, "closed").size(), 2u);
}

// The script ends with the Dropbox login window still open. The program must still exit with code
// 0, and the main window's close must be the last window event.
TEST(WinkestrixLogins, ClosingTheMainWindowWithALoginOpenEndsTheProgram)
{
    WinkestrixFolder folder;
    const PageRun run = folder.Play(Listen("morvsharedropbox") + Send("morvsharedropbox") +
                                        LoginLoad("https://www.dropbox.test/1/oauth2/authorize?x=1"),
                                    kTestHosts);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LoginWindows(run, "created").size(), 1u);
    EXPECT_EQ(run.Of("ui", "window").back()["class"], "morvel-kestrix") << "the main window closed last";
    EXPECT_EQ(run.Of("ui", "window").back()["event"], "closed");
}

}  // namespace
