/*
 * Tests that the page's login commands reach the login window through the environment's hooks, and
 * in the right order. The fixture replaces each hook with a lambda that appends a LoginCall to
 * m_calls, so one vector equality checks both the content and the order of calls. serviceToken
 * answers "<service>-token", so a logout's recorded text shows that the stored token was looked
 * up. Only the Evernote login asks the backend for anything: it asks for an authorize address and
 * hands it, or an empty one, to the window before the login starts.
 */
#include "CommandsFixture.h"

#include "LoginServices.h"

namespace {

// What the dispatcher asked of the login window, in order.
struct LoginCall {
    std::string what;  // "login", "logout", "abandon" or "evernote-url"
    std::string service;
    std::string text;  // the token of a logout, the address given for Evernote
    // All three fields are compared, so EXPECT_EQ on whole vectors catches a wrong service or
    // token as well as a missing call.
    bool operator==(const LoginCall& that) const
    {
        return what == that.what && service == that.service && text == that.text;
    }
};

// Lets gtest print each mismatching LoginCall when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const LoginCall& call)
{
    return out << call.what << "(" << call.service << ", " << call.text << ")";
}

class LoginCommandsTest : public CommandsTest {
protected:
    LoginCommandsTest()
    {
        // Each hook also checks that the dispatcher passed the fixture's own browser. The service
        // is recorded by its m_name only.
        m_environment.beginLogin = [this](CefRefPtr<CefBrowser> browser, const OAuthService* service) {
            EXPECT_EQ(browser.get(), m_browser.get());
            m_calls.push_back({"login", service->m_name, ""});
        };
        m_environment.beginLogout = [this](CefRefPtr<CefBrowser> browser, const OAuthService* service,
                                           const std::string& token) {
            EXPECT_EQ(browser.get(), m_browser.get());
            m_calls.push_back({"logout", service->m_name, token});
        };
        // No service is recorded, so one expected entry covers abandoning any service.
        m_environment.abandonLogin = [this] { m_calls.push_back({"abandon", "", ""}); };
        m_environment.setEvernoteAuthorizeUrl = [this](const std::string& address) {
            m_calls.push_back({"evernote-url", "", address});
        };
        // For example, "Dropbox" gives "Dropbox-token", which the logout for Dropbox must pass on
        // unchanged.
        m_environment.serviceToken = [](const std::string& service) { return service + "-token"; };
    }

    std::vector<LoginCall> m_calls;
};

TEST_F(LoginCommandsTest, EachShareAndLogoutReachesItsServiceWithTheStoredToken)
{
    // Exactly one scripted reply, because only the Evernote share sends a backend request.
    Script({{R"({"status":"ok","url":"https://www.evernote.example/OAuth.action?oauth_token=r"})"}});
    const std::pair<const char*, bool> commands[] = {
        {"morvsharefacebook", true}, {"morvlogoutfacebook", true}, {"morvsharedropbox", true},
        {"morvlogoutdropbox", true}, {"morvsharepicasa", true},    {"morvlogoutpicasa", true},
        {"morvshareevernote", true}, {"morvlogoutevernote", true}, {"morvabandonfacebook", false},
    };
    // The abandon command reports false, yet its call is still expected in m_calls below.
    for (const auto& [name, handled] : commands)
        EXPECT_EQ(Send(name), handled) << name;
    const std::vector<LoginCall> expected = {
        {"login", "Facebook", ""},
        {"logout", "Facebook", "Facebook-token"},
        {"login", "Dropbox", ""},
        {"logout", "Dropbox", "Dropbox-token"},
        {"login", "Picasa", ""},
        {"logout", "Picasa", "Picasa-token"},
        {"evernote-url", "", "https://www.evernote.example/OAuth.action?oauth_token=r"},
        {"login", "Evernote", ""},
        {"logout", "Evernote", "Evernote-token"},
        {"abandon", "", ""},
    };
    EXPECT_EQ(m_calls, expected);
    // Lines() is the list of backend requests, so a single "evernoteurl" means the other services
    // never touched the pipe.
    EXPECT_EQ(Lines(), std::vector<std::string>({"evernoteurl"})) << "only the Evernote login asks the backend";
    EXPECT_EQ(Delegate().JobCount(), 0u);
    EXPECT_TRUE(m_browser->Sent().empty()) << "the replies come from the login window";
}

TEST_F(LoginCommandsTest, ABackendWithoutAnEvernoteAddressGivesTheLoginAnEmptyOne)
{
    // An error status (even one carrying a url), an ok reply lacking a url, and two empty replies
    // with Step's other flags set. Each must still start the login, with an empty address.
    const std::vector<ScriptedPipe::Step> failures = {
        {R"({"status":"error","url":"https://www.evernote.example/x"})"},
        {R"({"status":"ok"})"},
        {"", true},
        {"", false, true},
    };
    for (const ScriptedPipe::Step& failure : failures) {
        SCOPED_TRACE(failure.reply);
        m_calls.clear();
        Script({failure});
        EXPECT_TRUE(Send("morvshareevernote"));
        EXPECT_EQ(m_calls, std::vector<LoginCall>({{"evernote-url", "", ""}, {"login", "Evernote", ""}}));
    }
    // With no pipe at all, the Evernote login still goes ahead with an empty address.
    m_pipe = nullptr;
    m_calls.clear();
    EXPECT_TRUE(Send("morvshareevernote"));
    EXPECT_EQ(m_calls, std::vector<LoginCall>({{"evernote-url", "", ""}, {"login", "Evernote", ""}}))
        << "without a backend channel";
}

TEST_F(LoginCommandsTest, LoginCommandsWithArgumentsDoNothing)
{
    // No steps are scripted, and the empty Lines() check shows no command asked the backend.
    Script({});
    const char* names[] = {"morvsharefacebook", "morvlogoutdropbox", "morvshareevernote", "morvabandonfacebook"};
    for (const char* name : names)
        Send(name, {"x"});
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(LoginCommandsTest, NoLoginStartsOnceTheJobsAreStopping)
{
    Script({});
    // Each command is still reported as handled, but once StopJobs has been called no hook runs.
    Delegate().StopJobs();
    EXPECT_TRUE(Send("morvsharefacebook"));
    EXPECT_TRUE(Send("morvlogoutpicasa"));
    EXPECT_TRUE(m_calls.empty());
}

}  // namespace
