#include "ProgramSettings.h"

#include "CommandLineSettings.h"
#include "FacebookEndpoints.h"

#include <cstdlib>

namespace winkestrix {

const std::vector<ProgramSetting>& ProgramSettingsTable()
{
    static const std::string uploadAddress = facebook::FacebookEndpoints().PhotoUploadAddress();
    static const std::vector<ProgramSetting> table = {
        {kFacebookAppIdSetting, facebook::kMainProgramsAppId},
        {kDropboxAppKeySetting, "k7q2m9x4w1z8p3r"},
        {kGoogleClientIdSetting, "318402576193-a7k2m9q4w1z8p3r6t5y0u2i9o4e7n1b3.apps.googleusercontent.com"},
        {kBackendInterpreterSetting, ""},
        {kBackendUiTimeoutSetting, "5"},
        {kUploadAddressSetting, uploadAddress.c_str()},
        {kUploadConnectTimeoutSetting, "30"},
        {kUploadStallTimeoutSetting, "60"},
        {kCertificatesSetting, ""},
        {kFacebookWebHostSetting, "www.facebook.com"},
        {kFacebookMobileHostSetting, "m.facebook.com"},
        {kDropboxWebHostSetting, "www.dropbox.com"},
        {kGoogleWebHostSetting, "www.google.com"},
        {kGoogleAccountsHostSetting, "accounts.google.com"},
        {kPicasaWebHostSetting, "picasaweb.google.com"},
        {kEvernoteWebHostSetting, "www.evernote.com"},
    };
    return table;
}

std::string SettingValue(const std::string& name)
{
    for (const ProgramSetting& setting : ProgramSettingsTable()) {
        if (name != setting.name)
            continue;
        const std::string given = g_commandLine ? g_commandLine->GetSwitchValue(name).ToString() : std::string();
        return given.empty() ? setting.defaultValue : given;
    }
    return std::string();
}

long SettingSeconds(const std::string& name, long fallback)
{
    const std::string text = SettingValue(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && value > 0 ? value : fallback;
}

}  // namespace winkestrix
