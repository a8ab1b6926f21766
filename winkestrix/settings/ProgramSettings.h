#pragma once
// The values the program is configured with, in one table: each can be given by the
// switch of its name; without it, or with an empty value, its default stands. A value
// that is not of its setting's kind is refused at start.

#include <string>
#include <vector>

#include "SettingValue.h"

namespace winkestrix {

inline constexpr const char* kFacebookAppIdSetting = "facebook-app-id";
inline constexpr const char* kDropboxAppKeySetting = "dropbox-app-key";
// The whole client id, its domain suffix included.
inline constexpr const char* kGoogleClientIdSetting = "google-client-id";
// The backend's Python; empty: the channel's own, in the resource folder.
inline constexpr const char* kBackendInterpreterSetting = "backend-interpreter";
// The seconds an exchange with the backend may take on the window's thread (the
// network check, the Evernote login) before it counts as failed.
inline constexpr const char* kBackendUiTimeoutSetting = "backend-ui-timeout";
// The photo upload: the whole address of the photo edge, the seconds a connection may
// take to open and a post may go without moving a byte, and the certificates to
// trust (empty: the system's).
inline constexpr const char* kUploadAddressSetting = "upload-address";
inline constexpr const char* kUploadConnectTimeoutSetting = "upload-connect-timeout";
inline constexpr const char* kUploadStallTimeoutSetting = "upload-stall-timeout";
inline constexpr const char* kCertificatesSetting = "ca-file";
// The login services' hosts, each a name perhaps with a port, reached over https. Each
// must hold its service's word ("facebook", "dropbox", "google", "evernote"): the login
// window tells a service's own pages by it, and any other page ends the login. The
// redirect hosts (Facebook, Dropbox and Google web, Evernote) begin with "www.";
// a redirect to the same host without it is taken as well.
inline constexpr const char* kFacebookWebHostSetting = "facebook-web-host";
inline constexpr const char* kFacebookMobileHostSetting = "facebook-mobile-host";
inline constexpr const char* kDropboxWebHostSetting = "dropbox-web-host";
inline constexpr const char* kGoogleWebHostSetting = "google-web-host";
inline constexpr const char* kGoogleAccountsHostSetting = "google-accounts-host";
inline constexpr const char* kPicasaWebHostSetting = "picasa-web-host";
inline constexpr const char* kEvernoteWebHostSetting = "evernote-web-host";

struct ProgramSetting {
    const char* name;
    const char* defaultValue;
    settings::SettingKind kind;
    // A login host's service word; null for other settings.
    const char* serviceWord = nullptr;
};

const std::vector<ProgramSetting>& ProgramSettingsTable();

// The switch's value from g_commandLine when given, else the default; the empty text
// for a name that is not in the table.
std::string SettingValue(const std::string& name);
// The setting as a whole number of seconds; the fallback when it is none.
long SettingSeconds(const std::string& name, long fallback);

}  // namespace winkestrix
