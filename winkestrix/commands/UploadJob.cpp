// The photo upload job: the page's paths and the Facebook token, uploaded one file
// after another with a reply per written chunk, and a final reply whatever happened,
// naming the files that failed.

#include "CommandDelegate.h"
#include "JobRoutines.h"
#include "PhotoUpload.h"
#include "UploadText.h"

namespace winkestrix {

void ReportUploadProgress(int percent, int index, const std::wstring&, void* data)
{
    auto& block = *static_cast<ThreadStartBlock*>(data);
    block.job->m_progress = percent;
    block.job->m_index = index;
    block.stepCallback(block.job);
}

void RunUploadJob(CommandJob& job, ThreadStartBlock& block)
{
    std::vector<std::wstring> files(job.m_args.size());
    for (std::size_t i = 0; i < job.m_args.size(); ++i)
        Utf8ToWide(job.m_args[i], files[i]);
    std::wstring token;
    Utf8ToWide(job.m_token, token);
    job.m_failedFiles.clear();
    for (const std::size_t failed :
         UploadPhotos(token, files, ReportUploadProgress, &block, job.m_owner->Environment().upload))
        job.m_failedFiles.push_back(job.m_args[failed]);
    job.m_progress = 100;
    job.m_done = true;
    block.stepCallback(&job);
}

}  // namespace winkestrix
