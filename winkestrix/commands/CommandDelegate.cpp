/*
 * Handles the command messages the page sends, and sends its replies to the renderer. Each name is
 * looked up in a fixed table that gives its argument rule, whether it counts as handled and the
 * member that acts on it. Most commands become CommandJob objects, owned in m_jobs under their
 * name and run on their own threads. m_runningJobs tracks the running names under m_runningMutex,
 * and a job stays in m_jobs until a threadclean for its name arrives after the job asked for
 * clean-up. Shutdown sets m_stopping so no new job starts, stops what is running, then joins the
 * jobs.
 */
#include "CommandDelegate.h"

#include "AudioRecorder.h"
#include "BackendLine.h"
#include "ExchangeDeadline.h"
#include "InstallerStart.h"
#include "JobReplies.h"
#include "JobThreads.h"
#include "LoginServices.h"
#include "MorvStitch.h"
#include "ProcessPipe.h"
#include "ProgramState.h"
#include "ProgramVersion.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace winkestrix {
namespace {

// Arguments a command accepts: a count range and, when stringAt is not -1 and there is
// an argument at that position, a string there.
struct ArgumentRule {
    std::size_t least;
    std::size_t most;
    int stringAt;
};
// Used as most, it means there is no upper limit on the argument count.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
// Exactly zero arguments.
constexpr ArgumentRule kNone{0, 0, -1};
// Any number of arguments, with no type checked.
constexpr ArgumentRule kIgnored{0, kAny, -1};

bool Accepts(const ArgumentRule& rule, const CefListValue& args)
{
    // For example, morvcmd's rule {2, kAny, 1} accepts ("reply", "line") but refuses a single
    // argument, or a number at position 1.
    const std::size_t count = args.GetSize();
    if (count < rule.least || count > rule.most)
        return false;
    // The cast of -1 is never used, because the stringAt < 0 test comes first. For {0, kAny, 0}
    // with no arguments, at 0 is not below the count 0, so the call is accepted.
    const auto at = static_cast<std::size_t>(rule.stringAt);
    return rule.stringAt < 0 || at >= count || args.GetType(at) == VTYPE_STRING;
}

std::vector<std::string> StringArguments(const CefListValue& args, std::size_t from)
{
    std::vector<std::string> strings;
    // Arguments that are not strings are skipped, so the positions in the result can differ from
    // those in args.
    for (std::size_t i = from; i < args.GetSize(); ++i)
        if (args.GetType(i) == VTYPE_STRING)
            strings.push_back(args.GetString(i).ToString());
    return strings;
}

void Reply(CefRefPtr<CefBrowser> browser, const std::string& name, const std::function<void(CefListValue&)>& fill)
{
    // The reply carries the command's own name, so the page's callback for that name receives it.
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    fill(*message->GetArgumentList());
    browser->SendProcessMessage(PID_RENDERER, message);
}

// The service a share or logout command names after its prefix.
const OAuthService* ServiceOfCommand(const std::string& name)
{
    // The command names end in these words. The entries are functions that return the service, so
    // each service is obtained only when its word matches.
    static const std::pair<const char*, const OAuthService& (*)()> services[] = {
        {"facebook", FacebookService}, {"dropbox", DropboxService},
        {"picasa", PicasaService},     {"evernote", EvernoteService},
    };
    for (const auto& [word, service] : services) {
        const std::size_t length = std::char_traits<char>::length(word);
        // Matches by suffix, and the name must be longer than the word: "morvsharefacebook" ends
        // with "facebook" and gives the Facebook service.
        if (name.size() > length && name.compare(name.size() - length, length, word) == 0)
            return &service();
    }
    return nullptr;
}

// How long the shutdown waits for the jobs and the audio threads before it leaves them.
constexpr std::chrono::seconds kJoinLimit{60};
// Each wait on a job's thread lasts this long before StopJobs is called again.
constexpr DWORD kJoinPollMilliseconds = 50;

}  // namespace

// One table row. handled is what OnProcessMessageReceived returns for the name even when the rule
// refused the arguments, and act is the member that runs the command.
struct CommandDelegate::Row {
    const char* name;
    ArgumentRule rule;
    bool handled;
    void (CommandDelegate::*act)(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args);
};

CommandDelegate::CommandDelegate(CommandEnvironment environment) : m_environment(std::move(environment))
{
    // The environment's upload abort flag points at this object's m_uploadAbort, which StopJobs
    // sets.
    m_environment.upload.abort = &m_uploadAbort;
}

CommandDelegate::~CommandDelegate()
{
    // Stopping comes first, so that the join waits on jobs that have already been told to end.
    StopJobs();
    JoinJobs();
}

const std::vector<CommandDelegate::Row>& CommandDelegate::Table()
{
    // Built once, on first use. Lookups compare names in order, so the first row with a name wins.
    static const std::vector<Row> table = {
        {"morvcmd", {2, kAny, 1}, true, &CommandDelegate::RunBackendCommand},
        {"openmanual", kNone, true, &CommandDelegate::OpenManual},
        {"morvlaunch", {1, kAny, 0}, true, &CommandDelegate::Launch},
        {"netcheck", kNone, true, &CommandDelegate::CheckNetwork},
        {"currentversion", kNone, true, &CommandDelegate::CurrentVersion},
        {"morvstitch", {0, kAny, 0}, true, &CommandDelegate::Stitch},
        {"morvstitchcancel", kNone, false, &CommandDelegate::CancelStitch},
        {"morvsharefacebook", kNone, true, &CommandDelegate::Share},
        {"morvlogoutfacebook", kNone, true, &CommandDelegate::Logout},
        {"morvuploadfacebook", {1, kAny, 0}, true, &CommandDelegate::Upload},
        {"morvabandonfacebook", kNone, false, &CommandDelegate::AbandonLogin},
        {"morvsharedropbox", kNone, true, &CommandDelegate::Share},
        {"morvlogoutdropbox", kNone, true, &CommandDelegate::Logout},
        {"morvsharepicasa", kNone, true, &CommandDelegate::Share},
        {"morvlogoutpicasa", kNone, true, &CommandDelegate::Logout},
        {"morvshareevernote", kNone, true, &CommandDelegate::Share},
        {"morvlogoutevernote", kNone, true, &CommandDelegate::Logout},
        {"threadclean", {1, 1, 0}, true, &CommandDelegate::CleanUp},
        {"morvinstallupdate", {1, 1, 0}, false, &CommandDelegate::InstallUpdate},
        {"morvplaybackaudio", kNone, true, &CommandDelegate::PlayBack},
        {"morvstitchthumbs", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvchoosedir", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"checkversion", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvdownloadupdate", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvrecordaudio", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvstoprecordaudio", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvsaveaudio", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvstopplaybackaudio", kIgnored, true, &CommandDelegate::StartPlainJob},
        {"morvresumerecord", kIgnored, true, &CommandDelegate::StartPlainJob},
    };
    return table;
}

bool CommandDelegate::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message)
{
    const std::string name = message->GetName().ToString();
    const Arguments args = message->GetArgumentList();
    for (const Row& row : Table()) {
        if (name != row.name)
            continue;
        // A refused rule skips the action silently: no reply and no job.
        if (Accepts(row.rule, *args))
            (this->*row.act)(name, browser, args);
        // Rows with handled false, such as morvstitchcancel and morvinstallupdate, report the
        // message as not handled even after acting on it.
        return row.handled;
    }
    return false;
}

bool CommandDelegate::IsCommand(const std::string& name)
{
    // Only the name is checked, not the arguments.
    for (const Row& row : Table())
        if (name == row.name)
            return true;
    return false;
}

std::shared_ptr<ProcessPipe> CommandDelegate::Channel() const
{
    // Returns null when the environment gives no channel factory. Each job is created with
    // whatever this returns at that moment.
    return m_environment.channel ? m_environment.channel() : nullptr;
}

CommandJob* CommandDelegate::CreateJob(const std::string& name, CefRefPtr<CefBrowser> browser)
{
    // m_jobs may hold several jobs under one name, and each is owned there until CleanUp or
    // JoinJobs removes it.
    auto job = std::make_unique<CommandJob>(this, std::move(browser), Channel(), name);
    CommandJob* created = job.get();
    m_jobs.emplace(name, std::move(job));
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        m_runningJobs.insert(name);
    }
    return created;
}

void CommandDelegate::JobEnded(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    const auto found = m_runningJobs.find(name);
    // Only the one entry found is erased, and a name that is not present is ignored.
    if (found != m_runningJobs.end())
        m_runningJobs.erase(found);
}

std::vector<std::string> CommandDelegate::RunningJobs() const
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    // The copy is taken under the lock, so the caller gets a snapshot.
    return std::vector<std::string>(m_runningJobs.begin(), m_runningJobs.end());
}

void CommandDelegate::StitchAnswered(const CommandJob* job)
{
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        // Only the job that is recorded as running clears the record. The waiters are notified
        // after the lock is released.
        if (m_runningStitch == job)
            m_runningStitch = nullptr;
    }
    m_stitchAnswered.notify_all();
}

void CommandDelegate::EndStitchForClose(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_runningMutex);
    CommandJob* const stitch = m_runningStitch;
    if (stitch == nullptr)
        return;
    stitch->CancelStitch();
    // Waits up to limit for StitchAnswered to clear or change m_runningStitch. On timeout the
    // close goes on, and the error is logged.
    if (!m_stitchAnswered.wait_for(lock, limit, [&] { return m_runningStitch != stitch; }))
        ErrorLine("The stitch did not end as the window closed");
}

void CommandDelegate::CancelStitchJob(CommandJob* job)
{
    if (job != nullptr)
        job->CancelStitch();
}

void CommandDelegate::StartPlainJob(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments&)
{
    // After shutdown has begun, nothing starts and nothing replies.
    if (!m_stopping)
        StartJobThread(ReportJobStep, CreateJob(name, browser));
}

void CommandDelegate::RunBackendCommand(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args)
{
    if (m_stopping)
        return;
    CommandJob* job = CreateJob(name, browser);
    // A first argument that is not a string leaves the reply name unset. The rule already
    // guarantees that argument 1, the backend line, is a string.
    if (args->GetType(0) == VTYPE_STRING)
        job->m_replyName = args->GetString(0).ToString();
    job->m_backendLine = args->GetString(1).ToString();
    // Arguments from position 2 onward that are not strings are dropped. Each remaining one is
    // quoted and appended after a space.
    for (const std::string& argument : StringArguments(*args, 2)) {
        std::string quoted;
        if (!QuoteBackendArgument(argument, quoted)) {
            // If one argument cannot be quoted, appending stops and the job is marked refused. Its
            // thread still starts, so the job can still answer.
            job->m_lineRefused = true;
            break;
        }
        job->m_backendLine += " " + quoted;
    }
    StartJobThread(ReportJobStep, job);
}

void CommandDelegate::OpenManual(const std::string&, CefRefPtr<CefBrowser>, const Arguments&)
{
    OpenQuickStartGuide(m_environment.programFile);
}

void CommandDelegate::Launch(const std::string&, CefRefPtr<CefBrowser>, const Arguments& args)
{
    // The rule makes argument 0 a string.
    OpenWithDefaultApp(args->GetString(0).ToString());
}

void CommandDelegate::CheckNetwork(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments&)
{
    // The first answer is cached for the life of the delegate, and later checks reuse it without
    // asking the backend again.
    if (!m_networkAvailable) {
        // The deadline object bounds the exchange with the backend for as long as it lives, which
        // covers only the query.
        const ExchangeDeadline bounded(m_environment.uiExchangeLimit);
        m_networkAvailable = std::make_unique<bool>(QueryNetworkAvailable(Channel().get()));
    }
    const bool available = *m_networkAvailable;
    Reply(browser, name, [available](CefListValue& args) { args.SetBool(0, available); });
}

void CommandDelegate::CurrentVersion(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments&)
{
    // "9999.0" is what VersionReply receives when GetProgramVersion leaves the string unchanged.
    std::string current = "9999.0";
    GetProgramVersion(current);
    Reply(browser, name, [&current](CefListValue& args) { args.SetString(0, VersionReply(current)); });
}

void CommandDelegate::Stitch(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args)
{
    // The engine keeps process-wide state: one stitch at a time. Fewer than two paths
    // run too: the driver answers that it cannot stitch them.
    std::vector<std::string> paths = StringArguments(*args, 0);
    bool idle = false;
    if (m_stopping)
        return;
    // Claims the single stitch slot only when it was free. When it was taken, idle becomes true
    // and the call is refused.
    if (!m_stitchRunning.compare_exchange_strong(idle, true)) {
        // Answered at once, so the page does not wait for it; no job holds it.
        CommandJob refused(this, browser, nullptr, name);
        refused.m_done = true;
        refused.m_errorText = MorvStitch::kStitchRunning;
        SendJobReply(&refused);
        return;
    }
    // The job is recorded as the running stitch so that EndStitchForClose can find it and wait for
    // it.
    CommandJob* job = CreateJob(name, browser);
    job->m_args = std::move(paths);
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        m_runningStitch = job;
    }
    StartJobThread(ReportJobStep, job);
}

void CommandDelegate::CancelStitch(const std::string&, CefRefPtr<CefBrowser>, const Arguments&)
{
    // Finished stitch jobs may still wait for their clean-up; only a running one has a
    // driver to reach.
    const auto [first, last] = m_jobs.equal_range("morvstitch");
    // Every job held under "morvstitch" is asked to cancel.
    for (auto it = first; it != last; ++it)
        CancelStitchJob(it->second.get());
}

void CommandDelegate::Upload(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments& args)
{
    if (m_stopping)
        return;
    CommandJob* job = CreateJob(name, browser);
    // The paths come from all the string arguments, and the rule requires the first argument to be
    // a string.
    job->m_args = StringArguments(*args, 0);
    if (m_environment.serviceToken)
        job->m_token = m_environment.serviceToken("Facebook");
    StartJobThread(ReportJobStep, job);
}

void CommandDelegate::Share(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments&)
{
    const OAuthService* service = ServiceOfCommand(name);
    if (m_stopping || service == nullptr || !m_environment.beginLogin)
        return;
    // Before the Evernote login begins, the authorize address is fetched from the backend within
    // the exchange limit, and an empty string is passed on when that fails.
    if (service == &EvernoteService() && m_environment.setEvernoteAuthorizeUrl) {
        const ExchangeDeadline bounded(m_environment.uiExchangeLimit);
        m_environment.setEvernoteAuthorizeUrl(QueryEvernoteAuthorizeUrl(Channel().get()));
    }
    m_environment.beginLogin(browser, service);
}

void CommandDelegate::Logout(const std::string& name, CefRefPtr<CefBrowser> browser, const Arguments&)
{
    const OAuthService* service = ServiceOfCommand(name);
    if (m_stopping || service == nullptr || !m_environment.beginLogout)
        return;
    // Without a token source, the logout gets an empty token.
    const std::string token = m_environment.serviceToken ? m_environment.serviceToken(service->m_name) : "";
    m_environment.beginLogout(browser, service, token);
}

void CommandDelegate::AbandonLogin(const std::string&, CefRefPtr<CefBrowser>, const Arguments&)
{
    if (m_environment.abandonLogin)
        m_environment.abandonLogin();
}

void CommandDelegate::CleanUp(const std::string&, CefRefPtr<CefBrowser>, const Arguments& args)
{
    // Only jobs that asked for their clean-up go: a forged or early echo frees nothing
    // and never waits for a running job.
    const auto [first, last] = m_jobs.equal_range(args->GetString(0).ToString());
    for (auto it = first; it != last;) {
        if (!it->second->m_cleanupRequested.load()) {
            ++it;
            continue;
        }
        // The job is moved out before its entry is erased, so it survives the erase. It is
        // finished and then destroyed at the end of this pass.
        std::unique_ptr<CommandJob> job = std::move(it->second);
        it = m_jobs.erase(it);
        FinishJobThread(job.get());
    }
}

void CommandDelegate::InstallUpdate(const std::string&, CefRefPtr<CefBrowser>, const Arguments& args)
{
    const std::string path = args->GetString(0).ToString();
    std::string reason;
    // The installer path has to pass the check first; the reason for a refusal is logged.
    if (!m_installer.MayStart(path, reason)) {
        ErrorLine("The installer " + path + " is not started: " + reason);
        return;
    }
    if (!StartInstaller(Utf8ToWide(path))) {
        ErrorLine("The installer " + path + " could not be started");
        return;
    }
    // After the installer has started, the main window is sent WM_CLOSE, if a window is known.
    if (const HWND window = m_environment.mainWindow ? m_environment.mainWindow() : nullptr)
        SendMessageW(window, WM_CLOSE, 0, 0);
}

void CommandDelegate::PlayBack(const std::string&, CefRefPtr<CefBrowser> browser, const Arguments& args)
{
    // The monitor first: playback waits for it.
    StartPlainJob("monitorplaybackaudio", browser, args);
    StartPlainJob("morvplaybackaudio", browser, args);
}

void CommandDelegate::StopJobs()
{
    // m_stopping stops new jobs from starting, and the upload abort flag is set for any upload in
    // progress.
    m_stopping = true;
    m_uploadAbort.store(true);
    // CancelStitch reads none of its arguments, so empty ones are passed here.
    CancelStitch("", nullptr, nullptr);
    if (m_environment.audio != nullptr) {
        stopRecording(m_environment.audio);
        stopPlaying(m_environment.audio);
    }
    if (m_environment.cancelFolderChoice)
        m_environment.cancelFolderChoice();
}

void CommandDelegate::JoinJobs()
{
    // A single deadline covers all the jobs together, so the whole join waits at most about 60
    // seconds past this point.
    const auto deadline = std::chrono::steady_clock::now() + kJoinLimit;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        CommandJob* job = it->second.get();
        // What was stopped may have started again meanwhile (a playback waiting for its
        // monitor, a folder choice asked for late): stop it again until the job ends.
        while (job->m_threadHandle != nullptr &&
               WaitForSingleObject(job->m_threadHandle, kJoinPollMilliseconds) == WAIT_TIMEOUT) {
            if (std::chrono::steady_clock::now() > deadline) {
                ErrorLine("Leaving the job " + job->m_name + " running at exit");
                // The job is left allocated for its still-running thread. The map entry is erased,
                // but the job is not destroyed.
                it->second.release();
                break;
            }
            StopJobs();
        }
        // Only a job that is still owned goes through FinishJobThread.
        if (it->second)
            FinishJobThread(job);
        it = m_jobs.erase(it);
    }
    // Afterwards, the audio threads get up to 10 seconds of their own.
    if (m_environment.audio != nullptr && !WaitUntilAudioIdle(std::chrono::seconds(10)))
        ErrorLine("Leaving audio threads running at exit");
}

void OpenQuickStartGuide(const std::string& programFile)
{
    // Keeps the folder with its trailing slash: "/opt/w/prog" gives "/opt/w/". A path without '/'
    // gives npos + 1 = 0, so the guide path becomes relative.
    const std::string folder = programFile.substr(0, programFile.find_last_of('/') + 1);
    const std::wstring guide = Utf8ToWide(folder + "resource/docs/QuickStartGuide.pdf");
    SHELLEXECUTEINFOW info;
    info.lpFile = guide.c_str();
    info.nShow = SW_HIDE;
    ShellExecuteExW(&info);
}

void OpenWithDefaultApp(const std::string& path)
{
    const std::wstring file = Utf8ToWide(path);
    SHELLEXECUTEINFOW info;
    info.lpFile = file.c_str();
    info.nShow = SW_HIDE;
    ShellExecuteExW(&info);
}

bool QueryNetworkAvailable(ProcessPipe* channel)
{
    if (channel == nullptr)
        return false;
    std::map<std::string, std::string> reply;
    std::string message;
    // Returns false for a null channel, a failed command or any status other than "ok". operator[]
    // reads a missing status as an empty string.
    return channel->command_line("check_network", reply, message) == ProcessPipe::kSucceeded &&
           reply["status"] == "ok";
}

std::string QueryEvernoteAuthorizeUrl(ProcessPipe* channel)
{
    if (channel == nullptr)
        return std::string();
    std::map<std::string, std::string> reply;
    std::string message;
    // Any failure gives an empty address, and so does a reply without "url".
    if (channel->command_line("evernoteurl", reply, message) != ProcessPipe::kSucceeded || reply["status"] != "ok")
        return std::string();
    return reply["url"];
}

}  // namespace winkestrix
