#pragma once
// The work of each job, by its name; each runs on the job's thread and ends by
// setting m_done and calling the step callback, except where it says otherwise.

#include "CommandJob.h"

namespace winkestrix {

void RunBackendCommandJob(CommandJob& job, ThreadStartBlock& block);
void RunCheckVersionJob(CommandJob& job, ThreadStartBlock& block);
void RunDownloadUpdateJob(CommandJob& job, ThreadStartBlock& block);
void RunChooseFolderJob(CommandJob& job, ThreadStartBlock& block);
void RunSaveAudioJob(CommandJob& job, ThreadStartBlock& block);
void RunAudioJob(CommandJob& job, ThreadStartBlock& block);
void RunStitchJob(CommandJob& job, ThreadStartBlock& block);
void RunThumbnailsJob(CommandJob& job, ThreadStartBlock& block);
void RunUploadJob(CommandJob& job, ThreadStartBlock& block);

// For a job whose thread could not start: its failure answer (nothing was done) and the
// end of the job, as its thread would have sent and marked them, from the calling thread.
void AnswerUnstartedJob(CommandJob& job, JobStepCallback stepCallback);

// The progress callbacks handed to the stitch driver and to the photo upload; the
// data is the job's ThreadStartBlock.
void StitchProgress(int percent, void* block);
void ReportUploadProgress(int percent, int index, const std::wstring& file, void* block);

// Whether the backend says the thumbnail run was cancelled; true when it cannot say.
bool QueryThumbnailsCanceled(ProcessPipe* channel);

// The text a "morvdownloadupdate" answers when the exchange fails with this status.
std::string PipeStatusText(int status);
// The text a "morvcmd" answers when its exchange fails: status "error" and the cause,
// so that the page never takes it for an empty reply of the backend.
std::string BackendFailureReply(const std::string& message);

}  // namespace winkestrix
