/*
 * Drives the login window through FacebookFixture. The page messages morvsharefacebook,
 * morvlogoutfacebook and morvabandonfacebook open or end the window, Play feeds navigation events,
 * and loop.RunPending delivers queued callbacks before anything is counted. The tests pin down
 * which navigations end the window, that each waiting request gets exactly one
 * morvShareFacebookCallback, with the token or with no argument, and that logs and ui lines show
 * the token only masked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FacebookFixture.h"

namespace {

// Each test appends the client id and the redirect_uri.
const std::string kDialogPath = "/dialog/oauth?response_type=token&display=popup&scope=publish_actions&client_id=";

TEST(FacebookLogin, ATokenClosesTheWindowAndReachesThePageOnce)
{
    // Both redirect kinds must end a login. Each gets a fresh log recorder and fixture.
    for (const char* redirect : {"login.serverRedirect", "login.clientRedirect"}) {
        cocoa::ScopedLogRecorder log;
        FacebookFixture f;
        f.Send("morvsharefacebook");
        ASSERT_NE(f.facebook->webController(), nullptr);
        // A redirect to another page and a finished load leave the window open. An empty Play
        // result means no error.
        EXPECT_EQ(f.Play("login.serverRedirect", f.Base() + "/login.php"), "");
        EXPECT_EQ(f.Play("login.finishLoad"), "");
        EXPECT_EQ(f.Play(redirect, f.SuccessRedirect()), "");

        EXPECT_EQ(f.facebook->webController(), nullptr);
        const auto calls = f.CallsOf("morvShareFacebookCallback");
        ASSERT_EQ(calls.size(), 1u) << redirect;
        ASSERT_EQ(calls[0].size(), 1u);
        EXPECT_EQ(calls[0][0].AsString(), kToken);
        EXPECT_EQ(f.LoginWindowActions(),
                  (std::vector<std::string>{"open", "label", "load " + f.Base() + kDialogPath + "311546072203915" +
                                                                 "&redirect_uri=" + f.Base() +
                                                                 "/connect/login_success.html",
                                            "center", "close"}));
        // The last action on the main window is to bring it to the front.
        EXPECT_EQ(f.ui.OfKind("window").back()["action"].asString(), "front");
        EXPECT_TRUE(log.Contains("JS morvShareFacebookCallback (token=***)"));
        EXPECT_TRUE(log.Contains("URL " + f.Base() + "/connect/login_success.html#access_token=***&expires_in=5183"));
        // The window is gone: the rest of the load has nowhere to go.
        EXPECT_EQ(f.Play("login.finishLoad"), "no login window is open");
        // Queued work is flushed, and there is still only one callback.
        f.loop.RunPending();
        EXPECT_EQ(f.CallsOf("morvShareFacebookCallback").size(), 1u);
        f.ExpectTokenNeverShown(log);
    }
}

TEST(FacebookLogin, ARedirectElsewhereLeavesTheWindowOpen)
{
    FacebookFixture f;
    f.Send("morvsharefacebook");
    // The three addresses are success with an error query and no token, the right path on another
    // host and port, and another path on the right host. None of them counts as a login.
    for (const std::string& address :
         {f.Base() + "/connect/login_success.html?error_reason=user_denied#_=_",
          "http://127.0.0.1:1/connect/login_success.html#access_token=" + kToken,
          f.Base() + "/connect/other.html#access_token=" + kToken})
        EXPECT_EQ(f.Play("login.serverRedirect", address), "") << address;
    EXPECT_NE(f.facebook->webController(), nullptr);
    // There is no callback and no stored token.
    EXPECT_TRUE(f.CallsOf("morvShareFacebookCallback").empty());
    EXPECT_EQ(f.facebook->fbDelegate().accessToken(), "");
}

TEST(FacebookLogin, ClosingByHandAnswersOnceWithoutAToken)
{
    FacebookFixture f;
    f.Send("morvsharefacebook");
    // A hand close gives one callback with no arguments and exactly one close action.
    EXPECT_EQ(f.Play("login.userClose"), "");
    f.loop.RunPending();
    const auto calls = f.CallsOf("morvShareFacebookCallback");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].empty());
    EXPECT_EQ(f.facebook->webController(), nullptr);
    const std::vector<std::string> actions = f.LoginWindowActions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "close"), 1);
}

TEST(FacebookLogin, AbandoningClosesTheWindowAndAnswersTheWaitingLoginsWithTheTokenAsItStands)
{
    FacebookFixture f;
    // Nothing open, nothing waiting: nothing to answer.
    f.Send("morvabandonfacebook");
    // Only this share's abandon answers, so the count below is one.
    f.Send("morvsharefacebook");
    f.Send("morvabandonfacebook");
    f.loop.RunPending();
    EXPECT_EQ(f.facebook->webController(), nullptr);
    auto calls = f.CallsOf("morvShareFacebookCallback");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].empty());
    EXPECT_EQ(f.LoginWindowActions().back(), "close");

    // After a login the page gives up a second window: the token stays and is the answer.
    f.Send("morvsharefacebook");
    // The redirect stores the token and answers this share. The next share opens a new window. The
    // first abandon answers that share with the stored token, and the second finds nothing open.
    f.Play("login.serverRedirect", f.SuccessRedirect());
    f.Send("morvsharefacebook");
    f.Send("morvabandonfacebook");
    f.Send("morvabandonfacebook");
    f.loop.RunPending();
    calls = f.CallsOf("morvShareFacebookCallback");
    ASSERT_EQ(calls.size(), 3u);
    // Index 0 is the answer to the earlier abandon, which had no token.
    for (size_t i = 1; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].size(), 1u);
        EXPECT_EQ(calls[i][0].AsString(), kToken);
    }
    EXPECT_EQ(f.facebook->fbDelegate().accessToken(), kToken);
}

TEST(FacebookLogin, EveryLoginOrLogoutAskedForWhileTheWindowIsOpenGetsItsOwnAnswer)
{
    // How the open window ends: every request that waits for it hears that, once.
    const struct {
        // Used by SCOPED_TRACE to tell the cases apart.
        const char* name;
        std::function<void(FacebookFixture&)> end;
        bool token;
    } cases[] = {
        {"a token", [](FacebookFixture& f) { f.Play("login.serverRedirect", f.SuccessRedirect()); }, true},
        {"the user closes", [](FacebookFixture& f) { f.Play("login.userClose"); }, false},
        {"the login page after a logout",
         [](FacebookFixture& f) { f.Play("login.willCloseFrame", f.Base() + "/login.php"); }, false},
    };
    // Each case opens one window, stacks two more requests on it, then ends it in its own way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FacebookFixture f;
        f.Send("morvsharefacebook");
        // A share and a logout sent while the window is open only bring it to the front, one
        // action each, with no callback yet.
        const size_t shown = f.LoginWindowActions().size();
        f.Send("morvsharefacebook");
        f.Send("morvlogoutfacebook");
        std::vector<std::string> actions = f.LoginWindowActions();
        ASSERT_EQ(actions.size(), shown + 2);
        EXPECT_EQ(actions[shown], "front");
        EXPECT_EQ(actions[shown + 1], "front");
        EXPECT_TRUE(f.CallsOf("morvShareFacebookCallback").empty());

        c.end(f);
        f.loop.RunPending();
        const auto calls = f.CallsOf("morvShareFacebookCallback");
        // There is one answer for each of the three waiting requests: two shares and a logout.
        ASSERT_EQ(calls.size(), 3u);
        for (const auto& args : calls) {
            ASSERT_EQ(args.size(), c.token ? 1u : 0u);
            if (c.token) {
                EXPECT_EQ(args[0].AsString(), kToken);
            }
        }
        // Later loads of a window that is gone answer nothing more.
        f.Play("login.clientRedirect", f.SuccessRedirect());
        f.loop.RunPending();
        EXPECT_EQ(f.CallsOf("morvShareFacebookCallback").size(), 3u);
        actions = f.LoginWindowActions();
        // Only one window was opened and closed over the whole case.
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "open"), 1);
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "close"), 1);
    }
}

TEST(FacebookLogin, LogoutLoadsTheLogoutAddressAndTheLoginPageEndsIt)
{
    cocoa::ScopedLogRecorder log;
    FacebookFixture f;
    f.Send("morvsharefacebook");
    // Logs in first, so the logout has a token to mask.
    f.Play("login.serverRedirect", f.SuccessRedirect());
    f.loop.RunPending();
    ASSERT_EQ(f.facebook->fbDelegate().accessToken(), kToken);

    f.Send("morvlogoutfacebook");
    const std::vector<std::string> actions = f.LoginWindowActions();
    // The logout goes through the mobile base, Base() followed by /m, with the token masked.
    EXPECT_NE(std::find(actions.begin(), actions.end(),
                        "load " + f.Base() + "/m/logout.php?confirm=1&access_token=***&next=" + f.Base() + "/login.php"),
              actions.end());
    // Pages on the way to the login page change nothing.
    EXPECT_EQ(f.Play("login.willCloseFrame", f.Base() + "/m/logout.php"), "");
    // Only the login's callback so far.
    EXPECT_EQ(f.CallsOf("morvShareFacebookCallback").size(), 1u);
    // Reaching /login.php ends the logout: a callback with no arguments, the token cleared and the
    // window gone.
    EXPECT_EQ(f.Play("login.willCloseFrame", f.Base() + "/login.php"), "");
    f.loop.RunPending();

    const auto calls = f.CallsOf("morvShareFacebookCallback");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].empty());
    EXPECT_EQ(f.facebook->fbDelegate().accessToken(), "");
    EXPECT_EQ(f.facebook->webController(), nullptr);
    EXPECT_TRUE(log.Contains("JS morvShareFacebookCallback (no token, logged out)"));
    EXPECT_TRUE(log.Contains("FBLoginDelegate: willCloseFrame " + f.Base() + "/login.php"));
    f.ExpectTokenNeverShown(log);
}

}  // namespace
