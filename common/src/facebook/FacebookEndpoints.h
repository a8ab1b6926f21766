#pragma once
// The Facebook addresses the programs use. The three base addresses and the
// application id are settings, so that tests can aim every request at a local server.

#include <string>
#include <vector>

#include "SettingValue.h"

namespace facebook {

// The application ids: the two main programs share one, the upload utility has its own.
inline constexpr const char* kMainProgramsAppId = "311546072203915";
inline constexpr const char* kUploadUtilityAppId = "207715832601398";

inline constexpr const char* kMainProgramsScope = "publish_actions";
inline constexpr const char* kUploadUtilityScope = "user_about_me,publish_stream";

struct FacebookEndpoints {
    std::string webBase = "https://www.facebook.com";
    std::string mobileBase = "https://m.facebook.com";
    std::string graphBase = "https://graph.facebook.com";
    std::string appId = kMainProgramsAppId;
    std::string scope = kMainProgramsScope;

    // The redirect address goes in unencoded, as the login dialog has always been asked.
    std::string LoginDialogAddress() const;
    std::string LoginSuccessAddress() const;
    std::string LoginPageAddress() const;
    std::string LogoutAddress(const std::string& token) const;
    std::string PhotoUploadAddress() const;
    std::string ProfileAddress(const std::string& token) const;
};

// The settings ApplyFacebookSetting takes.
inline constexpr settings::SettingSpec kFacebookSettings[] = {
    {"facebookWebBase", settings::SettingKind::WebAddress},
    {"facebookMobileBase", settings::SettingKind::WebAddress},
    {"facebookGraphBase", settings::SettingKind::WebAddress},
    {"facebookAppId", settings::SettingKind::Text}};

// Every setting a Facebook login and upload reads: these and the network's
// (kHttpSettings), for a program's list of known settings.
std::vector<settings::SettingSpec> FacebookAndNetworkSettings();

// Takes one setting by name (kFacebookSettings); false when the name is none of these.
bool ApplyFacebookSetting(FacebookEndpoints& endpoints, const std::string& name, const std::string& value);

}  // namespace facebook
