// The stitch: one driver per job, progress replies from the driver's callback, a final
// reply whatever happens, and a cancel from the UI thread.

#include "BackendThumbnail.h"
#include "CommandDelegate.h"
#include "JobRoutines.h"
#include "MorvStitch.h"
#include "ProgramState.h"

#include <memory>

namespace winkestrix {

void StitchProgress(int percent, void* data)
{
    auto& block = *static_cast<ThreadStartBlock*>(data);
    block.job->m_progress = percent;
    // A cancel that came while the run was not yet under way.
    block.job->ApplyKeptCancel();
    block.stepCallback(block.job);
}

void RunStitchJob(CommandJob& job, ThreadStartBlock& block)
{
    job.ClearStitch();
    // Fewer than two paths too: the driver answers that it cannot stitch them.
    std::unique_ptr<MorvStitch> driver;
    try {
        driver = std::make_unique<MorvStitch>();
        driver->SetAppDirectory(job.m_owner->Environment().programFile);
        driver->SetProgressCallback(StitchProgress, &block);
        job.SetStitch(driver.get());
        for (const std::string& path : job.m_args)
            driver->AddImage(path);
        job.m_errorText.clear();
        job.m_warningText.clear();
        const bool ok = !job.StitchCancelRequested() && driver->ManageStitching(job.m_errorText, job.m_warningText);
        if (!ok) {
            job.m_errorText = "canceled";
        } else if (job.m_errorText.empty()) {
            job.m_outputPath = driver->GetOutputImage();
            RequestThumbnail(job.m_channel.get(), job.m_outputPath, job.m_thumbnail, job.m_size, true);
            driver->ProgressIncrement();
        }
    } catch (...) {
        job.m_errorText = "exception";
    }
    // The engine's standard error is not the program's log; what its user should
    // hear of (a params.txt value read otherwise than it reads) goes there.
    if (driver)
        for (const std::string& note : driver->m_notes)
            LogLine("stitch: " + note);
    job.ClearStitch();
    driver.reset();
    // Free for the next stitch before the final reply, so a stitch the page sends on
    // it is not refused.
    CommandDelegate* owner = job.m_owner;
    owner->StitchEnded();
    job.m_done = true;
    block.stepCallback(&job);
    owner->StitchAnswered(&job);
}

}  // namespace winkestrix
