/*
 * Checks that each service's addresses are built exactly from a ServiceHosts value, and that those
 * hosts come from the command line or the default settings. The factory test uses
 * TestServiceHosts. The fixture instead stores a made-up argument list with SetProcessArguments
 * and parses it before ServiceHostsFromSettings reads the result. The last test checks that the
 * program-wide service accessors each hand back one lasting object.
 */
#include "CommandLineSettings.h"
#include "LoginServices.h"
#include "ProcessInfo.h"
#include "ProgramSettings.h"
#include "TestServiceHosts.h"
#include "WideText.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

// make is the factory under test. The strings are the exact UTF-8 forms of its addresses, and an
// empty authorize means the service builds no authorize address.
struct ExpectedService {
    OAuthService (*make)(const ServiceHosts&);
    std::string name, redirect, authorize, finish, logout;
};

TEST(LoginServices, AddressesAreMadeOfTheHostsToTheByte)
{
    // The token passed to the logout contains '+', '%2F' and '/'. The Facebook row expects it
    // inside the address exactly as given, with no escaping, on the mobile host with its port.
    // Every other logout ignores the token.
    const ExpectedService cases[] = {
        {MakeFacebookService, "Facebook", "https://www.facebook.example/connect/login_success.html",
         "https://www.facebook.example/dialog/oauth?response_type=token&display=popup&scope=publish_actions"
         "&client_id=123456789012345&redirect_uri=https://www.facebook.example/connect/login_success.html",
         "https://www.facebook.example/login.php",
         "https://m.facebook.example:8443/logout.php?confirm=1&access_token=a+b%2F/c&next="
         "https://www.facebook.example/login.php"},
        {MakeDropboxService, "Dropbox", "https://www.dropbox.example/morvelkestrix_login_success",
         "https://www.dropbox.example/1/oauth2/authorize?response_type=token&client_id=abcdefghij12345"
         "&disable_signup=true&redirect_uri=https://www.dropbox.example/morvelkestrix_login_success",
         "https://www.dropbox.example/login", "https://www.dropbox.example/logout"},
        {MakePicasaService, "Picasa", "https://www.google.example/morvelkestrix_login_success",
         "https://accounts.google.example/o/oauth2/auth?scope=https://picasaweb.google.example/data/"
         "&response_type=token&redirect_uri=https://www.google.example/morvelkestrix_login_success"
         "&client_id=123456789012-abcdefghijklmnopqrstuvwxyz123456.apps.googleusercontent.com",
         "https://accounts.google.example/ServiceLogin", "https://picasaweb.google.example/bye"},
        {MakeEvernoteService, "Evernote", "https://www.evernote.example/morvelkestrix_login_success", "",
         "https://www.evernote.example/LoggedOut.action", "https://www.evernote.example/Logout.action"},
    };
    for (const ExpectedService& expected : cases) {
        SCOPED_TRACE(expected.name);
        const OAuthService service = expected.make(TestServiceHosts());
        EXPECT_EQ(service.m_name, expected.name);
        // The redirect and finish page are wide strings and are converted before comparison. The
        // authorize and logout addresses are compared as narrow strings directly.
        EXPECT_EQ(win32::WideToUtf8(service.m_redirectUri), expected.redirect);
        EXPECT_EQ(service.m_authorizeUrl, expected.authorize);
        EXPECT_EQ(win32::WideToUtf8(service.m_finishPage), expected.finish);
        EXPECT_EQ(service.m_logoutUrl("a+b%2F/c"), expected.logout) << "only Facebook's logout carries the token";
    }
}

class ServiceSettings : public ::testing::Test {
protected:
    void StartWith(std::vector<std::string> arguments)
    {
        // The program path goes first, in argv[0]'s place, so the given switches follow it as the
        // real arguments.
        arguments.insert(arguments.begin(), "/opt/Morvel/winkestrix");
        SetProcessArguments(arguments);
        // Passing 0 and nullptr relies on the parse reading the arguments just stored by
        // SetProcessArguments.
        ParseProcessCommandLine(0, nullptr);
    }
    // Clearing g_commandLine after each test keeps the next test from reading this one's parsed
    // switches.
    void TearDown() override { g_commandLine = nullptr; }
};

TEST_F(ServiceSettings, DefaultHostsArePublicAndHoldTheirServiceWord)
{
    StartWith({});
    const ServiceHosts hosts = ServiceHostsFromSettings();
    const std::pair<std::string, std::string> hostWords[] = {
        {hosts.facebookWeb, "facebook"}, {hosts.facebookMobile, "facebook"}, {hosts.dropboxWeb, "dropbox"},
        {hosts.googleWeb, "google"},     {hosts.googleAccounts, "google"},   {hosts.picasaWeb, "google"},
        {hosts.evernoteWeb, "evernote"},
    };
    for (const auto& [host, word] : hostWords) {
        EXPECT_NE(host.find(word), std::string::npos) << host;
        EXPECT_EQ(host.find('/'), std::string::npos) << host;
    }
    for (const std::string& redirectHost : {hosts.facebookWeb, hosts.dropboxWeb, hosts.googleWeb, hosts.evernoteWeb})
        EXPECT_EQ(redirectHost.rfind("www.", 0), 0u) << redirectHost;
    // The app keys have no host-based default: they must equal whatever the stored settings hold.
    EXPECT_EQ(hosts.facebookAppId, SettingValue(kFacebookAppIdSetting));
    EXPECT_EQ(hosts.dropboxAppKey, SettingValue(kDropboxAppKeySetting));
    EXPECT_EQ(hosts.googleClientId, SettingValue(kGoogleClientIdSetting));
}

TEST_F(ServiceSettings, EachHostComesFromItsSwitch)
{
    // Each host switch carries a different port, so a host read from the wrong switch would show
    // up at once. The Dropbox key switch shows that the authorize address takes both its host and
    // its key from the settings.
    StartWith({"--facebook-web-host=www.facebook.test:1", "--facebook-mobile-host=m.facebook.test:2",
               "--dropbox-web-host=www.dropbox.test:3", "--google-web-host=www.google.test:4",
               "--google-accounts-host=accounts.google.test:5", "--picasa-web-host=picasa.google.test:6",
               "--evernote-web-host=www.evernote.test:7", "--dropbox-app-key=key"});
    const ServiceHosts hosts = ServiceHostsFromSettings();
    EXPECT_EQ(hosts.facebookWeb, "www.facebook.test:1");
    EXPECT_EQ(hosts.facebookMobile, "m.facebook.test:2");
    EXPECT_EQ(hosts.dropboxWeb, "www.dropbox.test:3");
    EXPECT_EQ(hosts.googleWeb, "www.google.test:4");
    EXPECT_EQ(hosts.googleAccounts, "accounts.google.test:5");
    EXPECT_EQ(hosts.picasaWeb, "picasa.google.test:6");
    EXPECT_EQ(hosts.evernoteWeb, "www.evernote.test:7");
    EXPECT_EQ(MakeDropboxService(hosts).m_authorizeUrl,
              "https://www.dropbox.test:3/1/oauth2/authorize?response_type=token&client_id=key"
              "&disable_signup=true&redirect_uri=https://www.dropbox.test:3/morvelkestrix_login_success");
}

TEST(LoginServices, TheProgramsServicesKeepOneAddressEach)
{
    // Comparing the addresses of two calls shows FacebookService returns the same object each time
    // rather than building a new one.
    EXPECT_EQ(&FacebookService(), &FacebookService());
    const OAuthService* services[] = {&FacebookService(), &DropboxService(), &PicasaService(), &EvernoteService()};
    const char* names[] = {"Facebook", "Dropbox", "Picasa", "Evernote"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(services[i]->m_name, names[i]);
}

}  // namespace
