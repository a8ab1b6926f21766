#pragma once
// The application delegate's Facebook handlers: the login window (its controller and
// the web view's delegate) and the photo upload with its answers to the page. All on
// the main thread but morvUpload, which hands its work over to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppEnvironment.h"
#include "FBLoginDelegate.h"
#include "FacebookEndpoints.h"
#include "HttpExchange.h"
#include "ImageUploader.h"
#include "MainLoopPortOf.h"
#include "NotificationCenter.h"
#include "PageCommandHandlers.h"

class AppDelegate;
class WebWindowController;

class AppDelegateFacebook : public FacebookCommandHandlers, private facebook::IImageUploaderDelegate {
public:
    // The addresses and the application id come from the bundle's settings.
    explicit AppDelegateFacebook(AppEnvironment& environment);
    ~AppDelegateFacebook() override;
    AppDelegateFacebook(const AppDelegateFacebook&) = delete;
    AppDelegateFacebook& operator=(const AppDelegateFacebook&) = delete;

    // The page is called through the application delegate.
    void setAppDelegate(AppDelegate* appDelegate) { m_appDelegate = appDelegate; }

    // "morvsharefacebook", "morvlogoutfacebook", "morvcancelfacebook", "morvabandonfacebook".
    void fbLogin() override;
    void fbLogout() override;
    void cancelUpload() override;
    void abandonLogin() override;
    // "morvuploadfacebook", on a command thread.
    void morvUpload(const ArgList& files) override;

    // What the login window tells.
    void fbLoggedIn();
    void fbLoggedOut();
    void fbCancelLogin();

    void uploadComplete(const cocoa::Notification& notification);
    void uploadCanceled(const cocoa::Notification& notification);

    // A navigation of the open login window from the page driver; an error text when
    // no login window is open.
    std::string playLoginNavigation(const std::string& event, const std::string& url);

    // Any thread: an upload was asked for and has not ended yet.
    bool uploadRunning() const { return m_uploadsAsked.load() > 0 || m_uploadsRunning.load() > 0; }

    // How this program uploads: the files as they are on disk, checked 0.5 s after the
    // start and then every 0.2 s, the percentage for the page.
    static facebook::UploaderPolicy uploadPolicy();

    const facebook::FacebookEndpoints& endpoints() const { return m_endpoints; }
    // The login window's start-up label: the localized "Facebook_Status".
    std::string startupLabelText() const;
    FBLoginDelegate& fbDelegate() { return m_fbDelegate; }
    WebWindowController* webController() const { return m_webController.get(); }
    // The upload started last, while it runs; earlier ones may still run beside it.
    facebook::ImageUploader* imageUploader() const { return m_imageUploader.get(); }

private:
    void openLoginWindow(bool logout);
    // Every login or logout asked for since the window opened gets the window's outcome,
    // once each; nothing is sent when none waits.
    void answerLoginRequests(const std::string& token);
    // Closes the controller and lets it go once the call under way has returned.
    void closeController();
    void bringMainWindowToFront();
    // Every upload runs to its own final answer; one started later does not stop it.
    struct RunningUpload {
        std::shared_ptr<facebook::ImageUploader> uploader;
        std::uint64_t id = 0;             // tags its answers to the page
        std::vector<std::string> failed;  // its pictures that failed so far
    };

    void startUpload(std::vector<std::string> files);
    RunningUpload* runningUpload(const void* uploader);
    // Forgets the notification's uploader, lets it go later and hands back its record.
    std::optional<RunningUpload> releaseUploader(const void* uploader);
    // The "CancelUpload" notification: every running uploader observes it.
    void cancelEveryUpload();
    // `failed`: the pictures of a finished upload that were not uploaded, as the page
    // named them; the final answer names them in a fourth argument.
    void fbUploadProgress(std::uint64_t upload, int percent, const std::string& name, bool finished,
                          std::vector<std::string> failed = {});
    void fbUploadProgressCallback(std::uint64_t upload, int percent, const std::string& name, bool finished,
                                  const std::vector<std::string>& failed);
    void callPage(const std::string& function, const std::vector<cocoa::ScriptValue>& args);

    void uploadProgress(facebook::ImageUploader& uploader, int percent, const std::string& name) override;
    void uploadComplete(facebook::ImageUploader& uploader) override;
    void uploadCanceled(facebook::ImageUploader& uploader) override;
    void uploadFileFailed(facebook::ImageUploader& uploader, const std::string& path, const std::string&) override;

    AppEnvironment& m_env;
    AppDelegate* m_appDelegate = nullptr;
    facebook::FacebookEndpoints m_endpoints;
    facebook::HttpSettings m_http;
    facebook::CMainLoopPortOf<cocoa::MainLoop> m_loopPort;
    FBLoginDelegate m_fbDelegate;
    std::shared_ptr<WebWindowController> m_webController;
    // Logins and logouts asked for and not yet answered: the open window answers them all.
    int m_loginRequestsWaiting = 0;
    std::shared_ptr<facebook::ImageUploader> m_imageUploader;
    std::vector<RunningUpload> m_runningUploads;
    cocoa::NotificationCenter::ObserverId m_cancelObserver = 0;
    std::uint64_t m_lastUpload = 0;
    // Uploads whose answers still reach the page: from the start to the final answer,
    // or to a cancel, after which its queued reports stay away.
    std::set<std::uint64_t> m_answeringUploads;
    // Uploads handed to the main thread and not yet started there, and those running.
    std::atomic<int> m_uploadsAsked{0};
    std::atomic<int> m_uploadsRunning{0};
};
