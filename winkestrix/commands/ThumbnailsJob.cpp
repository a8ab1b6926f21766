// The thumbnail run: one reply per listed picture, asking the backend before each
// whether the page has cancelled it.

#include "BackendThumbnail.h"
#include "JobRoutines.h"
#include "ProcessPipe.h"

#include <map>

namespace winkestrix {

bool QueryThumbnailsCanceled(ProcessPipe* channel)
{
    if (channel == nullptr)
        return true;
    std::map<std::string, std::string> reply;
    std::string message;
    if (channel->command_line("stitchthumbscanceled -1", reply, message) != ProcessPipe::kSucceeded ||
        reply["status"] != "ok")
        return true;
    const auto canceled = reply.find("canceled");
    return canceled == reply.end() || canceled->second == "true";
}

void RunThumbnailsJob(CommandJob& job, ThreadStartBlock& block)
{
    job.m_count = 0;
    std::vector<std::string> pictures;
    std::string message;
    if (job.m_channel == nullptr ||
        job.m_channel->command_line("stitch_list", pictures, message) != ProcessPipe::kSucceeded) {
        // The page must not wait for ever: the run ends as a cancelled one does.
        job.m_count = -1;
        job.m_done = true;
        block.stepCallback(&job);
        return;
    }
    job.m_count = static_cast<int>(pictures.size());
    if (pictures.empty()) {
        job.m_index = 0;
        job.m_done = true;
        block.stepCallback(&job);
        return;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (QueryThumbnailsCanceled(job.m_channel.get())) {
            job.m_count = -1;
            job.m_done = true;
            block.stepCallback(&job);
            return;
        }
        job.m_index = static_cast<int>(i);
        job.m_item = pictures[i];
        job.m_thumbnail.clear();
        RequestThumbnail(job.m_channel.get(), job.m_item, job.m_thumbnail, job.m_size, false);
        if (i + 1 == pictures.size())
            job.m_done = true;
        block.stepCallback(&job);
    }
}

}  // namespace winkestrix
