#pragma once
// The upload utility's application delegate: logs in through the login panel, greets
// the user on the logout button, and uploads the chosen pictures as PNG. How the run
// ends (the exit status and why) goes to `terminate`.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Button.h"
#include "Controls.h"
#include "FacebookEndpoints.h"
#include "FacebookLog.h"
#include "HttpExchange.h"
#include "ImageUploader.h"
#include "LoginWindow.h"
#include "MainLoopPort.h"
#include "NotificationCenter.h"
#include "UiSink.h"

enum FacebookUploadExit {
    kUploadExitDone = 0,
    kUploadExitPictureFailed = 1,
    kUploadExitNoLogin = 2,
    kUploadExitCanceled = 3,
    kUploadExitUsage = 64,
};

struct UploadUtilityEnvironment {
    facebook::IMainLoopPort& loop;
    cocoa::UiSink& ui;
    cocoa::NotificationCenter& center;
    cocoa::Window& window;
    cocoa::Button& logoutButton;
    cocoa::Button& loadImageButton;
    cocoa::LoginWindow& webWindow;
    facebook::FacebookEndpoints endpoints;
    facebook::HttpSettings http;
    facebook::LogSink log;
    // What the picker gives.
    std::vector<std::string> pictures;
    // Ends the run; the first call counts.
    std::function<void(int status, const std::string& why)> terminate;
    // Set by Ctrl-C, which must not wait for a request the run is blocked in.
    const std::atomic<bool>* interrupted = nullptr;
};

class Morvel_Facebook_UploadAppDelegate : private cocoa::LoginWebViewDelegate,
                                          private cocoa::LoginWindowDelegate,
                                          private facebook::IImageUploaderDelegate {
public:
    explicit Morvel_Facebook_UploadAppDelegate(UploadUtilityEnvironment environment);
    ~Morvel_Facebook_UploadAppDelegate() override;
    Morvel_Facebook_UploadAppDelegate(const Morvel_Facebook_UploadAppDelegate&) = delete;
    Morvel_Facebook_UploadAppDelegate& operator=(const Morvel_Facebook_UploadAppDelegate&) = delete;

    void applicationDidFinishLaunching();
    // A window is about to close: the main window or the login panel ends the run.
    void closeApp(bool mainWindow);
    void logoutButton();
    void loadImageButton();
    std::optional<std::vector<std::string>> getFiles();
    bool parseLoginURL(const std::string& address);
    static bool userCancel(const std::string& address);

    // The login has been played to its end: the pictures go up if the user is known.
    void loginEnded();
    // Ctrl-C: cancels the upload, or ends the run before one.
    void interrupt();

    // How this program uploads: each picture converted to PNG, checked every 0.1 s from
    // the start, the bytes of the current picture on its panel (made by `makePanel`).
    static facebook::UploaderPolicy uploadPolicy();

    const std::string& accessToken() const { return m_accessToken; }
    bool loggedOut() const { return mbLoggedOut; }

private:
    // The login panel (WebWindow): login, logout:, closeWindow.
    void webWindowLogin();
    void webWindowLogout(const std::string& token);
    void webWindowCloseWindow();
    void Log(const std::string& line) const;
    void ReleaseUploader();

    // Logged with the call's name and its detail.
    void Heard(const std::string& call, const std::string& detail) override;
    void DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view) override;
    void WillPerformClientRedirectToURL(cocoa::LoginWebView& view, const std::string& url) override;
    void DidFinishLoadForFrame(cocoa::LoginWebView& view) override;
    void WillCloseFrame(cocoa::LoginWebView& view) override;
    void WindowWillClose(cocoa::LoginWindow&) override;

    void uploadProgress(facebook::ImageUploader&, int, const std::string&) override {}
    void uploadComplete(facebook::ImageUploader& uploader) override;
    void uploadCanceled(facebook::ImageUploader& uploader) override;
    void uploadFileFailed(facebook::ImageUploader&, const std::string& path, const std::string& reason) override;

    UploadUtilityEnvironment m_env;
    std::unique_ptr<facebook::ImageUploader> imageUploader;
    cocoa::NotificationCenter::ObserverId m_cancelObserver = 0;
    class UploadProgressPanel* m_panel = nullptr;  // the running upload's, owned by it
    std::string m_accessToken;
    std::string m_profileProblem;  // why the last login's profile could not be read
    bool mbLoggedOut = false;
    std::vector<std::string> m_failed;
};
