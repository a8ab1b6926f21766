#include "LoginServices.h"

#include "FacebookEndpoints.h"
#include "ProgramSettings.h"
#include "WideText.h"

namespace winkestrix {
namespace {

constexpr const char* kLoginSuccessPath = "/morvelkestrix_login_success";

std::string Https(const std::string& host) { return "https://" + host; }

// A logout address that does not carry the token.
std::function<std::string(const std::string&)> FixedLogout(const std::string& address)
{
    // The token argument is ignored: the address is captured by value and returned as is.
    return [address](const std::string&) { return address; };
}

struct ProgramServices {
    OAuthService facebook, dropbox, picasa, evernote;
};

const ProgramServices& Services()
{
    // Initialised on the first call only, which C++ makes thread-safe, so the settings are read
    // once and later changes to them are not seen.
    static const ProgramServices services = [] {
        const ServiceHosts hosts = ServiceHostsFromSettings();
        // Aggregate initialisation follows ProgramServices' field order: facebook, dropbox,
        // picasa, evernote.
        return ProgramServices{MakeFacebookService(hosts), MakeDropboxService(hosts), MakePicasaService(hosts),
                               MakeEvernoteService(hosts)};
    }();
    return services;
}

}  // namespace

ServiceHosts ServiceHostsFromSettings()
{
    ServiceHosts hosts;
    hosts.facebookWeb = SettingValue(kFacebookWebHostSetting);
    hosts.facebookMobile = SettingValue(kFacebookMobileHostSetting);
    hosts.dropboxWeb = SettingValue(kDropboxWebHostSetting);
    hosts.googleWeb = SettingValue(kGoogleWebHostSetting);
    hosts.googleAccounts = SettingValue(kGoogleAccountsHostSetting);
    hosts.picasaWeb = SettingValue(kPicasaWebHostSetting);
    hosts.evernoteWeb = SettingValue(kEvernoteWebHostSetting);
    hosts.facebookAppId = SettingValue(kFacebookAppIdSetting);
    hosts.dropboxAppKey = SettingValue(kDropboxAppKeySetting);
    hosts.googleClientId = SettingValue(kGoogleClientIdSetting);
    return hosts;
}

OAuthService MakeFacebookService(const ServiceHosts& hosts)
{
    facebook::FacebookEndpoints endpoints;
    endpoints.webBase = Https(hosts.facebookWeb);
    endpoints.mobileBase = Https(hosts.facebookMobile);
    endpoints.appId = hosts.facebookAppId;
    endpoints.scope = facebook::kMainProgramsScope;
    // The braces follow OAuthService's field order: logout, name, redirect, authorize, finish
    // page. Only Facebook's logout address uses the token.
    return {[endpoints](const std::string& token) { return endpoints.LogoutAddress(token); }, "Facebook",
            win32::Utf8ToWide(endpoints.LoginSuccessAddress()), endpoints.LoginDialogAddress(),
            win32::Utf8ToWide(endpoints.LoginPageAddress())};
}

OAuthService MakeDropboxService(const ServiceHosts& hosts)
{
    const std::string web = Https(hosts.dropboxWeb);
    const std::string redirect = web + kLoginSuccessPath;
    return {FixedLogout(web + "/logout"), "Dropbox", win32::Utf8ToWide(redirect),
            web + "/1/oauth2/authorize?response_type=token&client_id=" + hosts.dropboxAppKey +
                "&disable_signup=true&redirect_uri=" + redirect,
            win32::Utf8ToWide(web + "/login")};
}

OAuthService MakePicasaService(const ServiceHosts& hosts)
{
    // Picasa redirects to the Google web host, not to its own host or the accounts host.
    const std::string redirect = Https(hosts.googleWeb) + kLoginSuccessPath;
    const std::string accounts = Https(hosts.googleAccounts);
    const std::string picasa = Https(hosts.picasaWeb);
    return {FixedLogout(picasa + "/bye"), "Picasa", win32::Utf8ToWide(redirect),
            accounts + "/o/oauth2/auth?scope=" + picasa + "/data/&response_type=token&redirect_uri=" + redirect +
                "&client_id=" + hosts.googleClientId,
            win32::Utf8ToWide(accounts + "/ServiceLogin")};
}

OAuthService MakeEvernoteService(const ServiceHosts& hosts)
{
    const std::string web = Https(hosts.evernoteWeb);
    // The empty fourth field is the authorize address.
    return {FixedLogout(web + "/Logout.action"), "Evernote", win32::Utf8ToWide(web + kLoginSuccessPath), "",
            win32::Utf8ToWide(web + "/LoggedOut.action")};
}

const OAuthService& FacebookService() { return Services().facebook; }
const OAuthService& DropboxService() { return Services().dropbox; }
const OAuthService& PicasaService() { return Services().picasa; }
const OAuthService& EvernoteService() { return Services().evernote; }

}  // namespace winkestrix
