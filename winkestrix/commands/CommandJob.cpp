/*
 * Keeps a job's stitch driver and any pending cancel under one mutex, so that a cancel coming from
 * another thread either reaches the live driver or, when none is set yet, is stored as a flag. The
 * destructor releases the thread handle and the process-heap start block that the job owns.
 */
#include "CommandJob.h"

#include "MorvStitch.h"

namespace winkestrix {

CommandJob::CommandJob(CommandDelegate* owner, CefRefPtr<CefBrowser> browser, std::shared_ptr<ProcessPipe> channel,
                       std::string name)
    : m_owner(owner), m_browser(std::move(browser)), m_channel(std::move(channel)), m_name(std::move(name))
{
}

CommandJob::~CommandJob()
{
    if (m_threadHandle != nullptr)
        CloseHandle(m_threadHandle);
    if (m_threadBlock != nullptr)
        HeapFree(GetProcessHeap(), 0, m_threadBlock);
}

void CommandJob::SetStitch(MorvStitch* stitch)
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    m_stitch = stitch;
}

void CommandJob::ClearStitch()
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    m_stitch = nullptr;
}

void CommandJob::CancelStitch()
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    m_cancelRequested = true;
    if (m_stitch != nullptr)
        m_stitch->CancelStitching();
}

bool CommandJob::StitchCancelRequested() const
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    return m_cancelRequested;
}

// Called once SetStitch has run: a cancel that arrived while m_stitch was null only set the flag,
// so it is forwarded to the driver here.
void CommandJob::ApplyKeptCancel()
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    if (m_cancelRequested && m_stitch != nullptr)
        m_stitch->CancelStitching();
}

}  // namespace winkestrix
