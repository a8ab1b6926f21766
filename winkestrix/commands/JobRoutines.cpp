/*
 * Runs the body of each long command on its job thread. RunJob is the thread's entry: it looks the
 * job's name up in a fixed routine table, runs that routine, and then tells the owner the routine
 * has ended. Each routine fills the job's record and calls Finish, which marks the job done and
 * calls the block's step callback for the final reply and clean-up request. AnswerUnstartedJob
 * gives the same final reply with failure values when no thread could start, and does the owner's
 * bookkeeping itself.
 */
#include "JobRoutines.h"

#include "AudioRecorder.h"
#include "CommandDelegate.h"
#include "JobThreads.h"
#include "ProcessPipe.h"
#include "ProgramState.h"
#include "ProgramVersion.h"
#include "ReplyJson.h"

#include <map>

namespace winkestrix {
namespace {

// This must be each routine's last use of the job and the block, because once the callback has
// requested clean-up, the UI thread may free both.
void Finish(CommandJob& job, ThreadStartBlock& block)
{
    job.m_done = true;
    block.stepCallback(&job);
}

using Routine = void (*)(CommandJob&, ThreadStartBlock&);

Routine RoutineFor(const std::string& name)
{
    static const std::map<std::string, Routine> routines = {
        {"morvcmd", RunBackendCommandJob},
        {"checkversion", RunCheckVersionJob},
        {"morvdownloadupdate", RunDownloadUpdateJob},
        {"morvchoosedir", RunChooseFolderJob},
        {"morvsaveaudio", RunSaveAudioJob},
        {"morvrecordaudio", RunAudioJob},
        {"morvstoprecordaudio", RunAudioJob},
        {"morvplaybackaudio", RunAudioJob},
        {"morvstopplaybackaudio", RunAudioJob},
        {"monitorplaybackaudio", RunAudioJob},
        {"morvresumerecord", RunAudioJob},
        {"morvstitch", RunStitchJob},
        {"morvstitchthumbs", RunThumbnailsJob},
        {"morvuploadfacebook", RunUploadJob},
    };
    const auto found = routines.find(name);
    // An unknown name has no routine, so RunJob only reports the end.
    return found == routines.end() ? nullptr : found->second;
}

}  // namespace

DWORD RunJob(void* parameter)
{
    auto& block = *static_cast<ThreadStartBlock*>(parameter);
    // Taken first: once a job has asked for its clean-up, its thread touches nothing of it.
    CommandDelegate* const owner = block.job->m_owner;
    const std::string name = block.job->m_name;
    if (const Routine routine = RoutineFor(name))
        routine(*block.job, block);
    // A job without an owner skips this; otherwise JobEnded lets RunningJobs drop the name.
    if (owner != nullptr)
        owner->JobEnded(name);
    return 0;
}

std::string PipeStatusText(int status)
{
    // Example: a status of 3 gives { "status" : "error", "message" : "ProcessPipe status=3" }.
    return "{ \"status\" : \"error\", \"message\" : \"ProcessPipe status=" + std::to_string(status) + "\" }";
}

void AnswerUnstartedJob(CommandJob& job, JobStepCallback stepCallback)
{
    // Taken first: once the job has asked for its clean-up, nothing of it is touched.
    CommandDelegate* const owner = job.m_owner;
    const std::string name = job.m_name;
    const std::string unstarted = "no thread could be started for it";
    if (job.m_name == "morvcmd") {
        // A refused line answers with empty output, as RunBackendCommandJob does when it sends
        // nothing; any other line gets the same error JSON that a failed exchange gives.
        job.m_rawOutput = job.m_lineRefused ? std::string() : BackendFailureReply(unstarted);
    } else if (job.m_name == "checkversion") {
        job.m_versionChecked = false;
        GetProgramVersion(job.m_currentVersion);
    } else if (job.m_name == "morvdownloadupdate") {
        job.m_rawOutput = PipeStatusText(ProcessPipe::kFailed);
    } else if (job.m_name == "morvsaveaudio") {
        job.m_saveResult = "SaveFailure";
    } else if (job.m_name == "morvstitch") {
        job.m_errorText = "exception";  // as a run that broke
    } else if (job.m_name == "morvstitchthumbs") {
        job.m_count = -1;  // as a list that could not be had
    } else if (job.m_name == "morvuploadfacebook") {
        // Every file counts as failed and the index points at the last one, so the reply names it
        // with progress 100.
        job.m_failedFiles = job.m_args;
        job.m_index = static_cast<int>(job.m_args.size()) - 1;
        job.m_progress = 100;
    }
    // For a stitch, StitchEnded comes before the reply and StitchAnswered after it, the order a
    // stitch run keeps, so EndStitchForClose returns only once the page has its final reply.
    const bool stitch = name == "morvstitch";
    if (stitch && owner != nullptr)
        owner->StitchEnded();
    job.m_done = true;
    stepCallback(&job);
    if (owner == nullptr)
        return;
    if (stitch)
        owner->StitchAnswered(&job);
    owner->JobEnded(name);
}

std::string BackendFailureReply(const std::string& message)
{
    Json::Value reply(Json::objectValue);
    reply["status"] = "error";
    reply["message"] = message;
    return reply_member_text(reply);
}

void RunBackendCommandJob(CommandJob& job, ThreadStartBlock& block)
{
    job.m_rawOutput.clear();
    if (!job.m_lineRefused) {
        // An empty answer would read as the backend's own empty reply.
        if (job.m_channel == nullptr)
            job.m_rawOutput = BackendFailureReply("the backend channel is closed");
        else if (job.m_channel->run_command(job.m_backendLine.c_str(), job.m_rawOutput) != ProcessPipe::kSucceeded)
            job.m_rawOutput = BackendFailureReply(job.m_channel->failure_text());
    }
    Finish(job, block);
}

void RunCheckVersionJob(CommandJob& job, ThreadStartBlock& block)
{
    job.m_latestVersion.clear();
    job.m_currentVersion.clear();
    GetProgramVersion(job.m_currentVersion);
    // When this is false, the reply is the failure text even though the current version is filled.
    job.m_versionChecked = QueryLatestVersion(job.m_channel.get(), job.m_latestVersion);
    Finish(job, block);
}

void RunDownloadUpdateJob(CommandJob& job, ThreadStartBlock& block)
{
    std::string version;
    GetProgramVersion(version);
    const std::string line = "download_update " + version;
    job.m_rawOutput.clear();
    const int status = job.m_channel != nullptr ? job.m_channel->run_command(line.c_str(), job.m_rawOutput)
                                                : static_cast<int>(ProcessPipe::kFailed);
    if (status != ProcessPipe::kSucceeded)
        job.m_rawOutput = PipeStatusText(status);
    else
        job.m_owner->Installer().RememberDownloadReply(job.m_rawOutput);
    Finish(job, block);
}

void RunChooseFolderJob(CommandJob& job, ThreadStartBlock& block)
{
    job.m_folder.clear();
    std::wstring folder;
    const auto& choose = job.m_owner->Environment().chooseFolder;
    // An unset chooser or a cancelled choice leaves the folder empty, and the reply sends it as it
    // is.
    if (choose && choose(folder))
        job.m_folder = folder;
    Finish(job, block);
}

void RunSaveAudioJob(CommandJob& job, ThreadStartBlock& block)
{
    // Failure is the default: a failed exchange, a status other than ok, or a missing path all
    // leave it.
    job.m_saveResult = "SaveFailure";
    std::map<std::string, std::string> reply;
    std::string message;
    if (job.m_channel != nullptr &&
        job.m_channel->command_line("rawaudiopath", reply, message) == ProcessPipe::kSucceeded &&
        reply["status"] == "ok" && reply.count("path") != 0) {
        std::string why;
        // saveAudio returns 0 on success; otherwise the reason in why is logged and is not sent to
        // the page.
        if (saveAudio(reply["path"], &why) == 0)
            job.m_saveResult = "SaveSuccess";
        else
            LogLine("morvsaveaudio: " + why);
    }
    Finish(job, block);
}

void RunAudioJob(CommandJob& job, ThreadStartBlock& block)
{
    AudioSyncData* sync = job.m_owner->Environment().audio;
    // Without an audio record, the job does nothing but still finishes and replies.
    if (sync != nullptr) {
        if (job.m_name == "morvrecordaudio")
            beginRecording(sync);
        else if (job.m_name == "morvstoprecordaudio")
            stopRecording(sync);
        else if (job.m_name == "morvplaybackaudio")
            beginPlaying(sync);
        else if (job.m_name == "morvstopplaybackaudio")
            stopPlaying(sync);
        else if (job.m_name == "monitorplaybackaudio")
            beginMonitorPlaying(sync);
        else if (job.m_name == "morvresumerecord")
            resumeRecording(sync);
    }
    Finish(job, block);
}

}  // namespace winkestrix
