/*
 * Serves the page's Facebook commands. One login window is open at a time, and every login or
 * logout request made while it is open is answered with the token the window ends with. Photo
 * uploads are started on the main loop, each tagged with an increasing id. The uploaders report
 * back through the delegate methods, which find their record by address, collect failed pictures
 * and release the record on completion or cancel. Progress reports to the page are posted, so each
 * is checked against m_answeringUploads when it runs. Closed controllers and ended uploaders are
 * kept alive by an empty posted task until the call that ended them has returned.
 */
#include "AppDelegateFacebook.h"

#include "AppDelegate.h"
#include "Log.h"
#include "WebWindowController.h"

using cocoa::Log;
using cocoa::ScriptValue;

namespace {

constexpr char kCancelUpload[] = "CancelUpload";

}  // namespace

AppDelegateFacebook::AppDelegateFacebook(AppEnvironment& environment)
    : m_env(environment), m_loopPort(environment.loop), m_fbDelegate(*this)
{
    const cocoa::Bundle& bundle = environment.bundle;
    // Only non-empty bundle settings change the endpoints; an empty value keeps the default.
    for (const settings::SettingSpec& setting : facebook::kFacebookSettings) {
        const std::string value = bundle.Setting(setting.name);
        if (!value.empty())
            facebook::ApplyFacebookSetting(m_endpoints, setting.name, value);
    }
    for (const settings::SettingSpec& setting : facebook::kHttpSettings) {
        const std::string value = bundle.Setting(setting.name);
        // An HTTP setting whose value cannot be applied is logged and ignored.
        if (!value.empty() && !facebook::ApplyHttpSetting(m_http, setting.name, value))
            Log(std::string("bad setting ") + setting.name + "=" + value + ": the default stays");
    }
}

AppDelegateFacebook::~AppDelegateFacebook()
{
    // The cancel observer is added only by the first upload; zero means none was added.
    if (m_cancelObserver != 0)
        cocoa::NotificationCenter::Default().RemoveObserver(m_cancelObserver);
    // The uploaders and the controller are released in the body, while every other member is still
    // alive.
    m_imageUploader.reset();
    m_runningUploads.clear();
    m_webController.reset();
}

std::string AppDelegateFacebook::startupLabelText() const { return m_env.bundle.LocalizedString("Facebook_Status"); }

void AppDelegateFacebook::callPage(const std::string& function, const std::vector<ScriptValue>& args)
{
    // Without an application delegate set, calls to the page are dropped.
    if (m_appDelegate != nullptr)
        m_appDelegate->CallPage(function, args);
}

void AppDelegateFacebook::bringMainWindowToFront() { m_env.window.MakeKeyAndOrderFront(); }

void AppDelegateFacebook::openLoginWindow(bool logout)
{
    // A second request while the window is open waits for it too: each gets its answer.
    ++m_loginRequestsWaiting;
    // A window already open is only brought forward and keeps its first login or logout mode.
    if (m_webController) {
        m_webController->window().window().MakeKeyAndOrderFront();
        return;
    }
    m_webController = std::make_shared<WebWindowController>(m_env.ui);
    m_webController->setAppDelegate(this);
    if (logout)
        m_webController->logout(m_fbDelegate);
    else
        m_webController->login(m_fbDelegate);
}

void AppDelegateFacebook::fbLogin() { openLoginWindow(false); }

void AppDelegateFacebook::fbLogout() { openLoginWindow(true); }

void AppDelegateFacebook::closeController()
{
    // Moving the controller out empties m_webController first. A reentrant call therefore sees no
    // window, and a second close does nothing.
    std::shared_ptr<WebWindowController> controller = std::move(m_webController);
    if (!controller)
        return;
    controller->close();
    // The close may come from inside the window's own calls: it goes after them.
    m_env.loop.Post([controller] {});
}

void AppDelegateFacebook::abandonLogin()
{
    // Nothing happens when no login window is open.
    if (!m_webController)
        return;
    closeController();
    // The page gave the window up, not the login: what it waits for is the token as it stands.
    answerLoginRequests(m_fbDelegate.accessToken());
}

void AppDelegateFacebook::answerLoginRequests(const std::string& token)
{
    // Each waiting request gets its own callback. For example, two requests made while the window
    // was open produce two calls with the same token, and the count ends at zero.
    for (; m_loginRequestsWaiting > 0; --m_loginRequestsWaiting) {
        if (token.empty()) {
            Log("JS morvShareFacebookCallback (no token, logged out)");
            callPage("morvShareFacebookCallback", {});
        } else {
            // The token is masked in the log, but the page receives it in full.
            Log(m_fbDelegate.masked("JS morvShareFacebookCallback (token=" + token + ")"));
            callPage("morvShareFacebookCallback", {ScriptValue::String(token)});
        }
    }
}

void AppDelegateFacebook::fbLoggedIn()
{
    // close() marks the close as the controller's own. The window's WindowWillClose therefore does
    // not cancel the login that just succeeded.
    closeController();
    bringMainWindowToFront();
    answerLoginRequests(m_fbDelegate.accessToken());
}

void AppDelegateFacebook::fbLoggedOut()
{
    closeController();
    bringMainWindowToFront();
    // A logout answers every waiting request with no token, as a cancel does.
    fbCancelLogin();
}

void AppDelegateFacebook::fbCancelLogin()
{
    // The token is cleared before the answers go out, so anything reading it afterwards finds
    // none.
    m_fbDelegate.setAccessToken("");
    answerLoginRequests("");
}

std::string AppDelegateFacebook::playLoginNavigation(const std::string& event, const std::string& url)
{
    // The copy keeps the controller alive across the navigation, which may close it through
    // fbLoggedIn or fbLoggedOut.
    std::shared_ptr<WebWindowController> controller = m_webController;
    if (!controller)
        return "no login window is open";
    return cocoa::PlayLoginNavigation(controller->window().window(), event, url);
}

void AppDelegateFacebook::morvUpload(const ArgList& files)
{
    Log("morvUpload - Facebook");
    // An empty file list starts no upload and sends no answer.
    if (files.empty())
        return;
    std::vector<std::string> paths;
    // Any argument that is not a text abandons the whole upload before it is counted.
    try {
        for (const ScriptValue& file : files)
            paths.push_back(file.AsString());
    } catch (const std::exception& e) {
        Log(std::string("Exception in morvUpload: ") + e.what());
        return;
    }
    // The uploader lives on the main thread, where its timer and transfers report.
    // Counted from here, so that nothing waiting for it sees a gap before it starts.
    ++m_uploadsAsked;
    m_env.loop.Post([this, paths = std::move(paths)]() mutable {
        startUpload(std::move(paths));
        // This decrement comes after startUpload has counted the upload as running, so
        // uploadRunning never reads zero in between.
        --m_uploadsAsked;
    });
}

void AppDelegateFacebook::startUpload(std::vector<std::string> files)
{
    facebook::IImageUploaderDelegate& self = *this;
    // The uploader reports through m_loopPort and sends each line it logs to Log.
    auto uploader = std::make_shared<facebook::ImageUploader>(self, m_fbDelegate.accessToken(),
                                                              m_endpoints.PhotoUploadAddress(), uploadPolicy(), m_http,
                                                              m_loopPort, [](const std::string& line) { Log(line); });
    // A running upload stays in the list and goes on; only the stored one changes.
    m_imageUploader = uploader;
    // Ids start at 1 and grow by one per upload, so every answer to the page names its upload.
    m_runningUploads.push_back({uploader, ++m_lastUpload, {}});
    m_answeringUploads.insert(m_lastUpload);
    ++m_uploadsRunning;
    // The observer is added once, at the first upload, and is removed only by the destructor.
    if (m_cancelObserver == 0)
        m_cancelObserver = cocoa::NotificationCenter::Default().AddObserver(
            kCancelUpload, nullptr, [this](const cocoa::Notification&) { cancelEveryUpload(); });
    // The upload starts only after its record exists, so a report made during startWithFiles finds
    // its id.
    uploader->startWithFiles(std::move(files));
}

void AppDelegateFacebook::cancelEveryUpload()
{
    // Each cancel forgets its own upload, so the list is walked on a copy.
    std::vector<std::shared_ptr<facebook::ImageUploader>> running;
    for (const RunningUpload& upload : m_runningUploads)
        running.push_back(upload.uploader);
    for (const auto& uploader : running)
        uploader->handleCancel();
}

facebook::UploaderPolicy AppDelegateFacebook::uploadPolicy()
{
    facebook::UploaderPolicy policy;
    policy.firstCheckSeconds = 0.5;
    policy.checkIntervalSeconds = 0.2;
    policy.readPicture = facebook::ReadFileAsIs;
    policy.logResponses = true;
    // Each upload gets its own progress panel, sized to its picture count and reporting to its
    // uploader.
    policy.makePanel = [](int count, facebook::IProgressPanelDelegate& uploader) {
        return std::make_unique<facebook::ProgressPanel>(count, &uploader);
    };
    return policy;
}

void AppDelegateFacebook::cancelUpload()
{
    // Only the upload started last is told to cancel; earlier ones still running go on. The
    // "CancelUpload" notification is what reaches all of them.
    if (m_imageUploader)
        m_imageUploader->canceled();
}

AppDelegateFacebook::RunningUpload* AppDelegateFacebook::runningUpload(const void* uploader)
{
    // This is a linear search by address. It returns null when the uploader was never recorded or
    // has already been released.
    for (RunningUpload& upload : m_runningUploads)
        if (upload.uploader.get() == uploader)
            return &upload;
    return nullptr;
}

std::optional<AppDelegateFacebook::RunningUpload> AppDelegateFacebook::releaseUploader(const void* uploader)
{
    RunningUpload* found = runningUpload(uploader);
    if (found == nullptr)
        return std::nullopt;
    RunningUpload released = std::move(*found);
    // The index is the found pointer's distance from the vector's start.
    m_runningUploads.erase(m_runningUploads.begin() + (found - m_runningUploads.data()));
    --m_uploadsRunning;
    // Only the uploader that ended is forgotten: a later one stays stored.
    if (m_imageUploader == released.uploader)
        m_imageUploader.reset();
    // It is telling us from inside its own call: it goes once that has returned.
    m_env.loop.Post([uploader = std::move(released.uploader)] {});
    return released;
}

void AppDelegateFacebook::uploadComplete(const cocoa::Notification& notification)
{
    // Only the first completion or cancel for an uploader finds its record, so repeats are
    // ignored. The final answer carries 0 percent and no name.
    if (std::optional<RunningUpload> upload = releaseUploader(notification.object))
        fbUploadProgress(upload->id, 0, "", true, std::move(upload->failed));
}

void AppDelegateFacebook::uploadCanceled(const cocoa::Notification& notification)
{
    if (std::optional<RunningUpload> upload = releaseUploader(notification.object))
        m_answeringUploads.erase(upload->id);
}

void AppDelegateFacebook::uploadComplete(facebook::ImageUploader& uploader)
{
    // The uploader's own call is wrapped as a notification whose object is the uploader's address,
    // which is the key runningUpload matches.
    uploadComplete(cocoa::Notification{"UploadCompleteNotification", &uploader, {}});
}

void AppDelegateFacebook::uploadCanceled(facebook::ImageUploader& uploader)
{
    uploadCanceled(cocoa::Notification{"UploadCanceledNotification", &uploader, {}});
}

void AppDelegateFacebook::uploadProgress(facebook::ImageUploader& uploader, int percent, const std::string& name)
{
    // A report from an uploader that was already released is dropped.
    if (const RunningUpload* upload = runningUpload(&uploader))
        fbUploadProgress(upload->id, percent, name, false);
}

void AppDelegateFacebook::uploadFileFailed(facebook::ImageUploader& uploader, const std::string& path,
                                           const std::string&)
{
    // The uploader has logged why.
    if (RunningUpload* upload = runningUpload(&uploader))
        upload->failed.push_back(path);
}

void AppDelegateFacebook::fbUploadProgress(std::uint64_t upload, int percent, const std::string& name, bool finished,
                                           std::vector<std::string> failed)
{
    // The report is posted, so the page is called from the main loop after the uploader's call has
    // returned.
    m_env.loop.Post([this, upload, percent, name, finished, failed = std::move(failed)] {
        fbUploadProgressCallback(upload, percent, name, finished, failed);
    });
}

void AppDelegateFacebook::fbUploadProgressCallback(std::uint64_t upload, int percent, const std::string& name,
                                                   bool finished, const std::vector<std::string>& failed)
{
    // A report queued before its upload was canceled stays away from the page.
    if (m_answeringUploads.count(upload) == 0)
        return;
    // Once the final answer goes out, any later report carrying this id is dropped too.
    if (finished)
        m_answeringUploads.erase(upload);
    Log("JS morvFacebookProgress ");
    // For example, a finished upload with one failed picture a.jpg calls morvFacebookProgress(0,
    // "", true, ["a.jpg"]).
    std::vector<ScriptValue> args{ScriptValue::Number(percent), ScriptValue::String(name),
                                  ScriptValue::Boolean(finished)};
    // Only a final answer with failures has it: a success answers as it always did.
    if (!failed.empty()) {
        std::vector<ScriptValue> names;
        for (const std::string& path : failed)
            names.push_back(ScriptValue::String(path));
        args.push_back(ScriptValue::Array(std::move(names)));
    }
    callPage("morvFacebookProgress", args);
}
