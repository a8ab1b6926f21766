#pragma once
// What the page commands reach outside themselves: the backend channel, the main
// window, the folder chooser, the service tokens, the program's folder, the audio
// record and the upload's target. The program fills it from its process-wide objects;
// tests put their own in place.

#include "AudioSyncData.h"
#include "PhotoUpload.h"
#include "PlatformNames.h"
#include "Win32Types.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class ProcessPipe;

namespace winkestrix {

struct OAuthService;

struct CommandEnvironment {
    // The backend channel (g_backend); null when there is none. Each job holds the one
    // it was created with.
    std::function<std::shared_ptr<ProcessPipe>()> channel;
    // How long an exchange made on the UI thread may take before it counts as failed.
    std::chrono::milliseconds uiExchangeLimit{5000};
    // The main window (MainWindowHandle), closed once the installer has started.
    std::function<win32::HWND()> mainWindow;
    // The folder chooser (ChooseFolder): true with the chosen folder.
    std::function<bool(std::wstring& folder)> chooseFolder;
    // Makes a folder choice under way end as cancelled; for the shutdown.
    std::function<void()> cancelFolderChoice;
    // The access token held for a service (ServiceTokens).
    std::function<std::string(const std::string& service)> serviceToken;
    // The login window: a login, or a logout with the service's stored token, whose
    // reply goes to the browser; closing an open window (it still replies); the
    // Evernote authorize address for the next login.
    std::function<void(CefRefPtr<CefBrowser> browser, const OAuthService* service)> beginLogin;
    std::function<void(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token)>
        beginLogout;
    std::function<void()> abandonLogin;
    std::function<void(const std::string& address)> setEvernoteAuthorizeUrl;
    // The program's own file: its folder holds the guide and the stitch's params.txt.
    std::string programFile;
    AudioSyncData* audio = nullptr;
    UploadTarget upload;
};

}  // namespace winkestrix
