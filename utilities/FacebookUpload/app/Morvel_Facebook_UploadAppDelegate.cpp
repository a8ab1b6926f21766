/*
 * Drives the upload utility's login and upload through the environment's windows, buttons, loop
 * and notification center. applicationDidFinishLaunching loads the login dialog. Redirects seen by
 * the web view reach parseLoginURL, which keeps the access token and enables the buttons according
 * to the profile's name. loginEnded then either starts the upload or ends the run. The uploader,
 * its cancel observer and its panel are replaced and released together, and the run ends through
 * the environment's terminate with a FacebookUploadExit code.
 */
#include "Morvel_Facebook_UploadAppDelegate.h"

#include "Helper.h"
#include "LoginRedirect.h"
#include "PngPicture.h"
#include "SecretRedaction.h"
#include "UploadProgressPanel.h"

using facebook::RedactSecrets;

Morvel_Facebook_UploadAppDelegate::Morvel_Facebook_UploadAppDelegate(UploadUtilityEnvironment environment)
    : m_env(std::move(environment))
{
}

// The window and web view are references that can outlive this object (RunFacebookUpload builds
// them before it), so their delegate pointers are cleared here.
Morvel_Facebook_UploadAppDelegate::~Morvel_Facebook_UploadAppDelegate()
{
    if (m_cancelObserver != 0)
        m_env.center.RemoveObserver(m_cancelObserver);
    m_env.webWindow.WebView().SetDelegate(nullptr);
    m_env.webWindow.SetDelegate(nullptr);
}

void Morvel_Facebook_UploadAppDelegate::Log(const std::string& line) const
{
    m_env.log(RedactSecrets(line, {m_accessToken}));
}

void Morvel_Facebook_UploadAppDelegate::applicationDidFinishLaunching()
{
    m_env.window.SetCloseHandler([this] { closeApp(true); });
    m_env.webWindow.SetDelegate(this);
    mbLoggedOut = false;
    ReleaseUploader();
    m_env.logoutButton.SetEnabled(false);
    m_env.loadImageButton.SetEnabled(false);
    cocoa::LoginWebView& view = m_env.webWindow.WebView();
    // The lambda reads m_accessToken at each call, so a token obtained later is hidden too.
    view.SetAddressDisplay([this](const std::string& address) { return RedactSecrets(address, {m_accessToken}); });
    view.SetDelegate(this);
    webWindowLogin();
    m_env.webWindow.MakeKeyAndOrderFront();
}

void Morvel_Facebook_UploadAppDelegate::closeApp(bool mainWindow)
{
    m_env.terminate(kUploadExitNoLogin, mainWindow ? "the window was closed" : "the login window was closed");
}

void Morvel_Facebook_UploadAppDelegate::webWindowLogin()
{
    m_env.webWindow.WebView().LoadRequest(m_env.endpoints.LoginDialogAddress());
    m_env.webWindow.Center();
}

void Morvel_Facebook_UploadAppDelegate::webWindowLogout(const std::string& token)
{
    m_env.webWindow.WebView().LoadRequest(m_env.endpoints.LogoutAddress(token));
}

void Morvel_Facebook_UploadAppDelegate::webWindowCloseWindow()
{
    m_env.webWindow.StopModal();
    m_env.webWindow.OrderOut();
}

void Morvel_Facebook_UploadAppDelegate::logoutButton()
{
    m_env.logoutButton.SetEnabled(false);
    m_env.loadImageButton.SetEnabled(false);
    m_env.logoutButton.SetTitle("?");
    webWindowLogout(m_accessToken);
}

std::optional<std::vector<std::string>> Morvel_Facebook_UploadAppDelegate::getFiles()
{
    if (m_env.pictures.empty())
        return std::nullopt;
    return m_env.pictures;
}

// Does nothing when getFiles returns none. The previous uploader and its observer are released
// first. The new panel is recorded when the uploader asks for one. "CancelUpload" reaches the
// uploader through a raw pointer, which stays valid because ReleaseUploader removes the observer
// before it releases the uploader.
void Morvel_Facebook_UploadAppDelegate::loadImageButton()
{
    std::optional<std::vector<std::string>> files = getFiles();
    if (!files)
        return;
    ReleaseUploader();
    facebook::UploaderPolicy policy = uploadPolicy();
    policy.makePanel = [this](int, facebook::IProgressPanelDelegate&) {
        auto panel = std::make_unique<UploadProgressPanel>(m_env.ui, m_env.center);
        m_panel = panel.get();
        return panel;
    };
    facebook::IImageUploaderDelegate& self = *this;
    imageUploader = std::make_unique<facebook::ImageUploader>(self, m_accessToken,
                                                              m_env.endpoints.PhotoUploadAddress(), policy,
                                                              m_env.http, m_env.loop, m_env.log);
    facebook::ImageUploader* uploader = imageUploader.get();
    m_cancelObserver = m_env.center.AddObserver("CancelUpload", nullptr,
                                                [uploader](const cocoa::Notification&) { uploader->handleCancel(); });
    uploader->startWithFiles(*files);
}

// Uses 0.1 s both before the first check and between checks. Pictures are read through
// ConvertPictureToPng, so each one is sent as PNG.
facebook::UploaderPolicy Morvel_Facebook_UploadAppDelegate::uploadPolicy()
{
    facebook::UploaderPolicy policy;
    policy.firstCheckSeconds = 0.1;
    policy.checkIntervalSeconds = 0.1;
    policy.readPicture = ConvertPictureToPng;
    policy.logResponses = false;
    return policy;
}

// The panel is owned by the uploader, so its pointer is dropped along with it.
void Morvel_Facebook_UploadAppDelegate::ReleaseUploader()
{
    if (m_cancelObserver != 0)
        m_env.center.RemoveObserver(m_cancelObserver);
    m_cancelObserver = 0;
    m_panel = nullptr;
    if (!imageUploader)
        return;
    // It may be in one of its own calls: it goes once that has returned.
    std::shared_ptr<facebook::ImageUploader> old(std::move(imageUploader));
    // The only other owner is the posted task's copy, so the uploader is destroyed once the loop
    // has run that task.
    m_env.loop.Post([old] {});
}

bool Morvel_Facebook_UploadAppDelegate::userCancel(const std::string& address)
{
    return facebook::IsUserDenial(address);
}

// Returns false when the address is not a successful login redirect. Otherwise it keeps the token
// and reads the profile with the interrupt flag as its abandon flag; a Ctrl-C during that read
// ends in interrupt. A name enables uploading and titles the logout button "Not <name>?". Without
// a name only logout is enabled, which loginEnded then reports using m_profileProblem.
bool Morvel_Facebook_UploadAppDelegate::parseLoginURL(const std::string& address)
{
    Log("URL " + address);
    const std::optional<std::string> token =
        facebook::TokenFromLoginRedirect(address, m_env.endpoints.LoginSuccessAddress());
    if (!token)
        return false;
    m_accessToken = *token;
    m_profileProblem.clear();
    facebook::HttpSettings profileHttp = m_env.http;
    profileHttp.abandon = m_env.interrupted;
    const std::optional<std::string> profile = facebook::Helper::getMeURL(
        m_accessToken, &m_profileProblem, m_env.endpoints, profileHttp, [this](const std::string& line) { Log(line); });
    if (m_env.interrupted != nullptr && m_env.interrupted->load()) {
        interrupt();
        return true;
    }
    const std::optional<std::string> name = profile ? facebook::Helper::getJsonName(*profile) : std::nullopt;
    if (name) {
        m_env.logoutButton.SetTitle("Not " + *name + "?");
        m_env.loadImageButton.SetEnabled(true);
    }
    m_env.logoutButton.SetEnabled(true);
    webWindowCloseWindow();
    m_env.window.Center();
    m_env.window.MakeKeyAndOrderFront();
    return true;
}

// There are three outcomes. If uploading is enabled, a name was read and the pictures go up. If
// logout is disabled, no login redirect was accepted. Otherwise the login worked but no name came
// back.
void Morvel_Facebook_UploadAppDelegate::loginEnded()
{
    if (m_env.loadImageButton.IsEnabled())
        return loadImageButton();
    if (!m_env.logoutButton.IsEnabled())
        return m_env.terminate(kUploadExitNoLogin, "not logged in");
    // A profile that could not be read says nothing of the name.
    m_env.terminate(kUploadExitNoLogin, m_profileProblem.empty()
                                            ? "the profile gave no name"
                                            : "the profile could not be read: " + m_profileProblem);
}

// While an upload runs and has not been canceled, the panel's cancel button is pressed and the run
// is not ended here. Before any upload, or after a cancel, the run ends with exit 3.
void Morvel_Facebook_UploadAppDelegate::interrupt()
{
    if (imageUploader && !imageUploader->isCanceled() && m_panel != nullptr)
        return m_panel->cancelButton();
    m_env.terminate(kUploadExitCanceled, "canceled");
}

void Morvel_Facebook_UploadAppDelegate::Heard(const std::string& call, const std::string& detail)
{
    Log(detail.empty() ? call : call + " " + detail);
}

void Morvel_Facebook_UploadAppDelegate::DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::DidReceiveServerRedirectForProvisionalLoadForFrame(view);
    parseLoginURL(view.ProvisionalAddress());
}

void Morvel_Facebook_UploadAppDelegate::WillPerformClientRedirectToURL(cocoa::LoginWebView& view,
                                                                       const std::string& url)
{
    cocoa::LoginWebViewDelegate::WillPerformClientRedirectToURL(view, url);
    parseLoginURL(url);
}

// Acts only after WillCloseFrame has seen the login page following a logout. The flag is cleared
// first, so the reloaded login page's own load does not restart the login.
void Morvel_Facebook_UploadAppDelegate::DidFinishLoadForFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::DidFinishLoadForFrame(view);
    if (!mbLoggedOut)
        return;
    mbLoggedOut = false;
    webWindowLogin();
    m_env.webWindow.RunModal();
}

// The login page marks the user as logged out for DidFinishLoadForFrame. A denial address ends the
// run with exit 2, and any other address is ignored.
void Morvel_Facebook_UploadAppDelegate::WillCloseFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::WillCloseFrame(view);
    const std::string& address = view.ProvisionalAddress();
    if (facebook::IsLoginPageAddress(address, m_env.endpoints.LoginPageAddress()))
        mbLoggedOut = true;
    else if (userCancel(address))
        m_env.terminate(kUploadExitNoLogin, "the user denied the request");
}

void Morvel_Facebook_UploadAppDelegate::WindowWillClose(cocoa::LoginWindow&) { closeApp(false); }

// The counts are all the pictures given and the ones reported failed. For example, 3 given with 1
// failed ends with 1 and "1 of 3 pictures not uploaded", while 1 given with none failed ends with
// 0 and "1 picture uploaded".
void Morvel_Facebook_UploadAppDelegate::uploadComplete(facebook::ImageUploader&)
{
    const size_t count = m_env.pictures.size(), failed = m_failed.size();
    if (failed == 0)
        return m_env.terminate(kUploadExitDone, std::to_string(count) + (count == 1 ? " picture" : " pictures") +
                                                    " uploaded");
    m_env.terminate(kUploadExitPictureFailed, std::to_string(failed) + " of " + std::to_string(count) +
                                                  " pictures not uploaded");
}

void Morvel_Facebook_UploadAppDelegate::uploadCanceled(facebook::ImageUploader&)
{
    m_env.terminate(kUploadExitCanceled, "canceled");
}

// The reason is dropped; uploadComplete uses only the number of failed paths.
void Morvel_Facebook_UploadAppDelegate::uploadFileFailed(facebook::ImageUploader&, const std::string& path,
                                                         const std::string&)
{
    m_failed.push_back(path);
}
