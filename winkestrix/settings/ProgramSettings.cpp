/*
 * Holds the one static table of configured settings, each with its default, its kind and, for
 * login hosts, its service word, and resolves what a setting is worth at run time. SettingValue
 * looks a name up in the table and takes the command-line switch of that name when it is given and
 * not empty, otherwise the default. SettingSeconds reads that text as seconds and falls back when
 * it gives none. The table is built on the first call and lives for the program, and its entries
 * point into static text.
 */
#include "ProgramSettings.h"

#include "CommandLineSettings.h"
#include "FacebookEndpoints.h"

namespace winkestrix {

const std::vector<ProgramSetting>& ProgramSettingsTable()
{
    // Static because the table keeps only its c_str pointer; text that lived for just this call
    // would leave that entry dangling.
    static const std::string uploadAddress = facebook::FacebookEndpoints().PhotoUploadAddress();
    using settings::SettingKind;
    // Only the Host entries fill the fourth field; CheckSwitches requires any override of them to
    // contain that word.
    static const std::vector<ProgramSetting> table = {
        {kFacebookAppIdSetting, facebook::kMainProgramsAppId, SettingKind::Text},
        {kDropboxAppKeySetting, "k7q2m9x4w1z8p3r", SettingKind::Text},
        {kGoogleClientIdSetting, "318402576193-a7k2m9q4w1z8p3r6t5y0u2i9o4e7n1b3.apps.googleusercontent.com",
         SettingKind::Text},
        {kBackendInterpreterSetting, "", SettingKind::Text},
        {kBackendUiTimeoutSetting, "5", SettingKind::Seconds},
        {kUploadAddressSetting, uploadAddress.c_str(), SettingKind::WebAddress},
        {kUploadConnectTimeoutSetting, "30", SettingKind::Seconds},
        {kUploadStallTimeoutSetting, "60", SettingKind::Seconds},
        {kCertificatesSetting, "", SettingKind::Text},
        {kFacebookWebHostSetting, "www.facebook.com", SettingKind::Host, "facebook"},
        {kFacebookMobileHostSetting, "m.facebook.com", SettingKind::Host, "facebook"},
        {kDropboxWebHostSetting, "www.dropbox.com", SettingKind::Host, "dropbox"},
        {kGoogleWebHostSetting, "www.google.com", SettingKind::Host, "google"},
        {kGoogleAccountsHostSetting, "accounts.google.com", SettingKind::Host, "google"},
        {kPicasaWebHostSetting, "picasaweb.google.com", SettingKind::Host, "google"},
        {kEvernoteWebHostSetting, "www.evernote.com", SettingKind::Host, "evernote"},
    };
    return table;
}

std::string SettingValue(const std::string& name)
{
    for (const ProgramSetting& setting : ProgramSettingsTable()) {
        if (name != setting.name)
            continue;
        // With no command line set, every setting reads as its default.
        const std::string given = g_commandLine ? g_commandLine->GetSwitchValue(name).ToString() : std::string();
        // A switch given empty, as in "--upload-address=", counts as not given, so the default
        // stands.
        return given.empty() ? setting.defaultValue : given;
    }
    // A name missing from the table gives the same empty text as a setting whose default is empty,
    // such as the certificates file.
    return std::string();
}

long SettingSeconds(const std::string& name, long fallback)
{
    return settings::ReadSeconds(SettingValue(name)).value_or(fallback);
}

}  // namespace winkestrix
