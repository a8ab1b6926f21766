#pragma once
// The macOS main program's application delegate: starts the application, opens the
// backend channel, publishes itself to the page as `app`, dispatches the page's
// commands onto their threads, and answers the page by calling its global functions
// on the main thread.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AppEnvironment.h"
#include "AudioSyncData.h"
#include "PageCommandHandlers.h"
#include "StitchAnswer.h"
#include "Updater.h"

class MorvStitch;
class ProcessPipe;

class AppDelegate : public cocoa::WebFrameLoadDelegate,
                    public cocoa::WebUIDelegate,
                    public cocoa::WebScriptable,
                    public cocoa::UpdaterDelegate,
                    public PageCommandHandlers {
public:
    static constexpr const char* kDefaultInterpreter = "/usr/bin/python";
    // How long termination waits for command threads, before and after the channel closes.
    static constexpr std::chrono::seconds kCommandWait{30};
    static constexpr std::chrono::seconds kCommandWaitAfterClose{10};
    // How long an exchange with the backend made on the main thread may take.
    static constexpr std::chrono::seconds kMainThreadExchangeLimit{5};

    // facebook: the Facebook commands, or null where they are not built.
    AppDelegate(AppEnvironment& environment, FacebookCommandHandlers* facebook);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The dispatcher's handlers: this object unless a test puts a double in its place.
    void SetCommandHandlers(PageCommandHandlers* handlers) { m_handlers = handlers; }

    // Start-up, as the nib is loaded. False when the process was told to end (the
    // system is too old).
    bool awakeFromNib();
    void applicationDidFinishLaunching();
    // Cancels a stitch, stops audio, waits (bounded) for command threads and the page
    // calls they queued, then closes the channel. False when threads were still
    // running at the end: the caller must then end the process without tearing down.
    bool applicationWillTerminate();
    // The window's delegate, as the user closes it: a stitch under way is canceled and
    // the window closes once the page has the stitch's final answer (false: not now).
    bool windowShouldClose();

    // What the page sees of `app`.
    bool InvokeFromPage(const std::string& name, const std::vector<cocoa::ScriptValue>& args,
                        cocoa::WebFrame& frame) override;
    void sendMessage(const cocoa::ScriptValue& name, const cocoa::ScriptValue& args);
    void setMessageCallback(const cocoa::ScriptValue& name, const cocoa::ScriptValue& callback);
    void commandLine(const cocoa::ScriptValue& args, const cocoa::ScriptValue& callback);
    // The elements up to the first undefined one; throws ScriptTypeError for a non-array.
    static ArgList jsArgList(const cocoa::ScriptValue& args);

    // Frame-load and UI delegate.
    void DidStartProvisionalLoadForFrame(cocoa::WebFrame& frame) override;
    void DidCommitLoadForFrame(cocoa::WebFrame& frame) override;
    void DidClearWindowObject(cocoa::WebScriptObject& window, cocoa::WebFrame& frame) override;
    void WillCloseFrame(cocoa::WebFrame& frame) override;
    void DidFinishLoadForFrame(cocoa::WebFrame& frame) override;
    void DidReceiveTitle(const std::string& title, cocoa::WebFrame& frame) override;
    void DidFailLoadWithError(const std::string& error, cocoa::WebFrame& frame) override;
    void DidFailProvisionalLoadWithError(const std::string& error, cocoa::WebFrame& frame) override;
    std::vector<std::string> ContextMenuItemsForElement(const std::vector<std::string>& defaultItems) override;
    void RunJavaScriptAlertPanelWithMessage(const std::string& message, cocoa::WebFrame& frame) override;
    void jsAlert(const std::string& message);

    // The nib's diagnostic button.
    void buttonAction();

    // Calls a global function of the page through the window script object; false
    // when there is none or the main frame shows another page. Main thread.
    bool CallPage(const std::string& function, const std::vector<cocoa::ScriptValue>& args);
    void PerformOnMainThread(std::function<void()> task);
    // A new background thread for the command of that name; what the work throws is
    // its own to catch. Where no thread can be started (a limit on processes) that is
    // logged and `refused` gives the page the command's failure answer instead; without
    // one, the work is quick and runs here.
    void PerformInBackground(const std::string& command, std::function<void()> work,
                             std::function<void()> refused = nullptr);

    // The page commands (each logs its name, catches what its work throws).
    void morvStitchThumbsThread() override;
    void morvStitchThread(const ArgList& paths) override;
    void morvStitchCancel() override;
    void morvRecordAudio() override;
    void morvStopRecordAudio() override;
    void morvSaveAudio() override;
    void morvMonitorPlaybackAudio() override;
    void morvPlaybackAudio() override;
    void morvStopPlaybackAudio() override;
    void morvResumeRecord() override;
    void morvLaunch(const ArgList& args) override;
    void morvOpenManual() override;
    void morvCommand(const ArgList& args, const std::string& callback) override;
    void morvChooseDir() override;
    void currentVersion() override;
    void checkVersion() override;
    void backgroundUpdate() override;

    // Update framework delegate, and the version answer it leads to (null: none newer).
    void UpdaterDidFindValidUpdate(const cocoa::AppcastItem& item) override;
    void UpdaterDidNotFindUpdate() override;
    void UpdaterDidAbortWithError(const std::string& error) override;
    void finishCheckVersion(const std::string* version);
    void morvCommandNotify(const std::string& function, const std::string& answer);

    // The answers to the page, on the main thread.
    void stitchNotify(const StitchAnswer& answer);
    // The failure answers of commands whose thread could not start; main thread.
    void morvStitchRefused();
    void morvStitchThumbsRefused();
    void morvCommandRefused(const std::string& callback, const std::string& reason);
    void thumbNotify(const std::vector<cocoa::ScriptValue>& args);
    void recordNotify(const std::string& text);
    void playbackNotify(const std::string& text);
    void saveNotify(const std::string& text);
    void monitorNotify();

    AppEnvironment& environment() { return m_env; }
    ProcessPipe* cmdpipe() const { return _cmdpipe.get(); }
    const std::map<std::string, cocoa::ScriptValue>& jscallbacks() const { return _jscallbacks; }
    AudioSyncData& sync() { return _sync; }

private:
    friend void stitch_progress_callback(int percent, void* user);

    // Stitch steps, each on the stitch thread.
    bool ClaimStitch();
    void RunStitch(const ArgList& paths);
    void StitchProgressed(int percent);
    // The result members as an answer; m_stitchMutex held.
    StitchAnswer StitchSnapshot() const;
    // Logs the handler's name, runs the operation, answers whether or not it acted.
    void AudioCommand(const char* handler, void (*operation)(AudioSyncData*), std::function<void()> answer);
    // Logs "JS <function>", calls it (or logs "wso invalid"), logs the same + " done".
    void NotifyAudio(const std::string& function, const std::vector<cocoa::ScriptValue>& args);

    void Dispatch(const std::string& name, const cocoa::ScriptValue& args);
    // The window object of a frame whose page is one of ours gets `app`.
    bool IsOwnPage(const cocoa::WebFrame& frame) const;

    AppEnvironment& m_env;
    FacebookCommandHandlers* m_facebook;
    PageCommandHandlers* m_handlers;

    std::unique_ptr<ProcessPipe> _cmdpipe;
    std::map<std::string, cocoa::ScriptValue> _jscallbacks;
    cocoa::WebView& _webview;
    AudioSyncData _sync;
    cocoa::Window& _window;
    cocoa::TextField& _startupLabel;
    std::unique_ptr<cocoa::Updater> m_updater;
    std::mutex m_appcastMutex;
    std::unique_ptr<cocoa::AppcastItem> _appcast;

    // One stitch at a time: the running one's driver and the last one's result, read
    // by the cancel and the next stitch from other threads.
    mutable std::mutex m_stitchMutex;
    bool m_stitchRunning = false;
    bool m_stitchCancelRequested = false;
    bool m_closeAfterStitch = false;
    std::unique_ptr<MorvStitch> _stitchobj;
    int _stitch_progress = 100;
    bool _stitch_canceled = false;
    std::string _stitched_path;
    std::string _stitched_thumbnail;
    std::string _stitched_size;
    std::string _stitch_errmsg;
    std::string _stitch_warnmsg;
    bool _stitch_thread_finished = false;
};

// The stitch driver's progress callback; user is the AppDelegate.
void stitch_progress_callback(int percent, void* user);
