/*
 * Builds the login, logout, profile and upload addresses by appending fixed paths and query
 * parameters to the configured bases, and applies the settings that replace those bases and the
 * application id. Token, scope and id are put into the query as given, without encoding.
 */
#include "FacebookEndpoints.h"

#include <iterator>

#include "HttpExchange.h"

namespace facebook {

std::string FacebookEndpoints::LoginDialogAddress() const
{
    return webBase + "/dialog/oauth?response_type=token&display=popup&scope=" + scope + "&client_id=" + appId +
           "&redirect_uri=" + LoginSuccessAddress();
}

std::string FacebookEndpoints::LoginSuccessAddress() const { return webBase + "/connect/login_success.html"; }

std::string FacebookEndpoints::LoginPageAddress() const { return webBase + "/login.php"; }

std::string FacebookEndpoints::LogoutAddress(const std::string& token) const
{
    // After logging out, the mobile site sends the browser on to the web login page.
    return mobileBase + "/logout.php?confirm=1&access_token=" + token + "&next=" + LoginPageAddress();
}

std::string FacebookEndpoints::PhotoUploadAddress() const { return graphBase + "/me/photos"; }

std::string FacebookEndpoints::ProfileAddress(const std::string& token) const
{
    return graphBase + "/me?access_token=" + token;
}

std::vector<settings::SettingSpec> FacebookAndNetworkSettings()
{
    // The Facebook settings come first, then the network ones, each in its table's order.
    std::vector<settings::SettingSpec> specs(std::begin(kFacebookSettings), std::end(kFacebookSettings));
    specs.insert(specs.end(), std::begin(kHttpSettings), std::end(kHttpSettings));
    return specs;
}

bool ApplyFacebookSetting(FacebookEndpoints& endpoints, const std::string& name, const std::string& value)
{
    // Names must match exactly; the scope has no setting and keeps its default.
    std::string FacebookEndpoints::*const member = name == "facebookWebBase"      ? &FacebookEndpoints::webBase
                                                   : name == "facebookMobileBase" ? &FacebookEndpoints::mobileBase
                                                   : name == "facebookGraphBase"  ? &FacebookEndpoints::graphBase
                                                   : name == "facebookAppId"      ? &FacebookEndpoints::appId
                                                                                  : nullptr;
    if (member == nullptr)
        return false;
    std::string taken = value;
    // A base written with its closing slash still gives single slashes before the paths.
    if (member != &FacebookEndpoints::appId)
        while (!taken.empty() && taken.back() == '/')
            taken.pop_back();
    endpoints.*member = taken;
    return true;
}

}  // namespace facebook
