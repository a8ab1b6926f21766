#pragma once
// The page's commands as they reach the browser side: short ones answered at once on
// the UI thread, long ones run as jobs on threads of their own. A job is freed on the
// UI thread once it has asked for its clean-up and the renderer has echoed that.

#include "CommandEnvironment.h"
#include "CommandJob.h"
#include "DownloadedInstaller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace winkestrix {

class CommandDelegate : public virtual CefBase {
public:
    explicit CommandDelegate(CommandEnvironment environment);
    // Stops and joins whatever still runs.
    ~CommandDelegate() override;

    // UI thread. True when the name is a command of the table (but for the cancel,
    // abandon and install commands); a command whose arguments do not match does
    // nothing.
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message);
    // Whether the name is a command of the table, whatever the answer above says.
    static bool IsCommand(const std::string& name);

    // A job for the name, with this delegate as owner and the environment's channel.
    CommandJob* CreateJob(const std::string& name, CefRefPtr<CefBrowser> browser);
    // Cancels the job's stitch run; nothing for a null job.
    static void CancelStitchJob(CommandJob* job);

    // The shutdown, on the UI thread. First, while the channel is still open: no new
    // job starts, the stitch is cancelled, audio stops, the upload ends and a folder
    // choice is cancelled. Then, once the channel has closed: every job thread and the
    // audio threads are waited for.
    void StopJobs();
    void JoinJobs();

    // As the main window closes, before its browser does; any thread. A stitch under
    // way is canceled, and this returns once its final reply is out (or after
    // `limit`), so that the page still hears that it was canceled.
    void EndStitchForClose(std::chrono::milliseconds limit);
    // Any thread: the names of the jobs whose routine has not ended, in order.
    std::vector<std::string> RunningJobs() const;

    // For the jobs.
    const CommandEnvironment& Environment() const { return m_environment; }
    DownloadedInstaller& Installer() { return m_installer; }
    // The stitch job calls it as its run ends, before its final reply.
    void StitchEnded() { m_stitchRunning.store(false); }
    // The stitch job, once its final reply is out; only the address is used.
    void StitchAnswered(const CommandJob* job);
    // Every job, as its routine ends.
    void JobEnded(const std::string& name);

    // How many jobs are held (running or waiting for their clean-up).
    std::size_t JobCount() const { return m_jobs.size(); }

private:
    using Arguments = CefRefPtr<CefListValue>;
    struct Row;
    static const std::vector<Row>& Table();

    // The commands; each gets the command's name, its browser and its arguments,
    // which match the command's row.
    void RunBackendCommand(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void OpenManual(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void Launch(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void CheckNetwork(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void CurrentVersion(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void Stitch(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void CancelStitch(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void Upload(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void Share(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void Logout(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void AbandonLogin(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void CleanUp(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void InstallUpdate(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    void PlayBack(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    // A job of that name with no arguments.
    void StartPlainJob(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
    std::shared_ptr<ProcessPipe> Channel() const;

    CommandEnvironment m_environment;
    std::unique_ptr<bool> m_networkAvailable;
    // Every job held, by name; the last of a name is the one its name stands for. A job
    // replaced by a newer one of its name stays here until its own clean-up.
    std::multimap<std::string, std::unique_ptr<CommandJob>> m_jobs;
    DownloadedInstaller m_installer;
    std::atomic<bool> m_stitchRunning{false};
    std::atomic<bool> m_uploadAbort{false};
    bool m_stopping = false;

    // Read by other threads than the UI thread: what runs, and the stitch job from its
    // start until its final reply is out (a job is freed only after its thread ended).
    mutable std::mutex m_runningMutex;
    std::condition_variable m_stitchAnswered;
    std::multiset<std::string> m_runningJobs;
    CommandJob* m_runningStitch = nullptr;
};

// Opens the program folder's quick-start guide.
void OpenQuickStartGuide(const std::string& programFile);
// Opens the file or address with its default program; the path is used whole.
void OpenWithDefaultApp(const std::string& path);
// True when the backend's "check_network" answers "ok".
bool QueryNetworkAvailable(ProcessPipe* channel);
// The authorize address of an Evernote login from the backend's "evernoteurl"; empty
// when the backend fails or has none.
std::string QueryEvernoteAuthorizeUrl(ProcessPipe* channel);

}  // namespace winkestrix
