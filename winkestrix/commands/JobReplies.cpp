/*
 * Turns a job's record into the message the page receives. ReplyName picks the message name: a
 * morvcmd uses its own reply name, the seven listed jobs and the audio jobs use the job's name,
 * and any other job sends nothing. FillReply packs that job's fields into fixed argument
 * positions. ReportJobStep sends the reply and, on the final step, the echoed threadclean request
 * that lets the UI thread free the job.
 */
#include "JobReplies.h"

#include "BridgeNames.h"
#include "ProgramVersion.h"

namespace winkestrix {
namespace {

bool IsAudioJob(const std::string& name)
{
    return name == "morvrecordaudio" || name == "morvstoprecordaudio" || name == "morvplaybackaudio" ||
           name == "morvstopplaybackaudio" || name == "morvresumerecord" || name == "monitorplaybackaudio";
}

// Empty when the job sends no reply.
std::string ReplyName(const CommandJob& job)
{
    // A morvcmd whose reply name is empty therefore sends no reply at all.
    if (job.m_name == "morvcmd")
        return job.m_replyName;
    static const char* const kReplying[] = {"morvstitch", "morvstitchthumbs", "morvuploadfacebook", "morvchoosedir",
                                            "checkversion", "morvdownloadupdate", "morvsaveaudio"};
    for (const char* name : kReplying)
        if (job.m_name == name)
            return job.m_name;
    return IsAudioJob(job.m_name) ? job.m_name : std::string();
}

void FillReply(const CommandJob& job, CefListValue& args)
{
    if (job.m_name == "morvcmd") {
        args.SetString(0, job.m_rawOutput);
    } else if (job.m_name == "morvstitch") {
        args.SetInt(0, job.m_progress);
        args.SetBool(1, job.m_done);
        args.SetString(2, job.m_outputPath);
        args.SetString(3, job.m_thumbnail);
        args.SetString(4, job.m_errorText);
        args.SetString(5, job.m_warningText);
    } else if (job.m_name == "morvstitchthumbs") {
        args.SetString(0, job.m_item);
        args.SetString(1, job.m_thumbnail);
        args.SetString(2, job.m_size);
        args.SetBool(3, job.m_done);
        args.SetInt(4, job.m_count);
    } else if (job.m_name == "morvuploadfacebook") {
        args.SetInt(0, job.m_progress);
        // m_index can be -1, because AnswerUnstartedJob sets it to size-1 and the list may be
        // empty; an out-of-range index sends an empty name instead of reading outside m_args.
        const bool named = job.m_index >= 0 && static_cast<std::size_t>(job.m_index) < job.m_args.size();
        args.SetString(1, named ? job.m_args[job.m_index] : std::string());
        args.SetBool(2, job.m_done);
        // Only a final reply with failures has it: a success answers as it always did.
        if (job.m_done && !job.m_failedFiles.empty()) {
            CefRefPtr<CefListValue> failed = CefListValue::Create();
            for (std::size_t i = 0; i < job.m_failedFiles.size(); ++i)
                failed->SetString(i, job.m_failedFiles[i]);
            args.SetList(3, failed);
        }
    } else if (job.m_name == "morvchoosedir") {
        args.SetString(0, CefString(job.m_folder));
    } else if (job.m_name == "checkversion") {
        // Three answers: with no latest version from the backend, the failure reply; with a latest
        // version newer than the current one, a reply naming both; otherwise, a reply naming only
        // the current version.
        const bool newer = !job.m_latestVersion.empty() && IsNewerVersion(job.m_latestVersion, job.m_currentVersion);
        args.SetString(0, !job.m_versionChecked ? FailedVersionReply(job.m_currentVersion)
                          : newer               ? VersionReply(job.m_currentVersion, job.m_latestVersion)
                                                : VersionReply(job.m_currentVersion));
    } else if (job.m_name == "morvdownloadupdate") {
        args.SetString(0, job.m_rawOutput);
    } else if (job.m_name == "morvsaveaudio") {
        args.SetString(0, job.m_saveResult);
    }
}

}  // namespace

void SendJobReply(CommandJob* job)
{
    const std::string name = ReplyName(*job);
    if (name.empty())
        return;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    FillReply(*job, *message->GetArgumentList());
    job->m_browser->SendProcessMessage(PID_RENDERER, message);
}

void RequestJobCleanup(CommandJob* job)
{
    // The browser is copied before the flag is set, because once m_cleanupRequested is true the
    // job may be freed, so the send below must not read job->m_browser.
    CefRefPtr<CefBrowser> browser = job->m_browser;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(std::string(kReflectPrefix) + kThreadCleanMessage);
    message->GetArgumentList()->SetString(0, job->m_name);
    // From here a "threadclean" may wait for this thread and free the job.
    job->m_cleanupRequested.store(true);
    browser->SendProcessMessage(PID_RENDERER, message);
}

void ReportJobStep(CommandJob* job)
{
    SendJobReply(job);
    if (job->m_done)
        RequestJobCleanup(job);
}

}  // namespace winkestrix
