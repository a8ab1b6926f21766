/*
 * Draws the stitch's progress as one line on the person's stream, driven by the status dialog's
 * notifications. The constructor registers three observers that call the handlers, and the
 * destructor removes them again. Every handler and the cancel button take m_mutex before touching
 * the status, the step counts or the overall progress. Drawing goes through DrawLocked, which
 * draws only while the panel is visible. Show makes the panel visible with a default title. Each
 * update recomputes both bars and picks a status by stage. Hide may fill the bars first, then ends
 * the line.
 */
#include "StitchingStatusPanel.h"

#include <algorithm>

#include "PanorellNotifications.h"

namespace {

constexpr int kBarWidth = 20;

// A missing key reads as 0, so a report without a stage or count acts as stage 0 with nothing
// done.
int Number(const panorell::ProgressInfo& info, const char* key)
{
    const auto found = info.find(key);
    return found == info.end() ? 0 : found->second;
}

}  // namespace

std::string ProgressBar(int value, int max, int width)
{
    // The value is clamped into [0, max] and multiplied in 64 bits before dividing, so large
    // counts cannot overflow; for example, 7 of 10 in 20 cells gives 140/10 = 14 '#' and 6 '-'.
    const int filled = max > 0 ? static_cast<int>(static_cast<long long>(std::clamp(value, 0, max)) * width / max) : 0;
    return "[" + std::string(filled, '#') + std::string(width - filled, '-') + "]";
}

StitchingStatusPanel::StitchingStatusPanel(cocoa::NotificationCenter& center, cocoa::NotificationQueue& queue,
                                           CTerminalLine& line, const CDisplayStrings& display)
    : m_center(center), m_queue(queue), m_line(line), m_display(display)
{
    using cocoa::Notification;
    m_observers[0] =
        center.AddObserver(panorell::kShowWindow, nullptr, [this](const Notification& n) { handleShowWindow(n); });
    m_observers[1] =
        center.AddObserver(panorell::kHideWindow, nullptr, [this](const Notification& n) { handleHideWindow(n); });
    m_observers[2] = center.AddObserver(panorell::kUpdateProgress, nullptr,
                                        [this](const Notification& n) { handleUpdateProgress(n); });
}

StitchingStatusPanel::~StitchingStatusPanel()
{
    for (const auto observer : m_observers)
        m_center.RemoveObserver(observer);
}

void StitchingStatusPanel::handleShowWindow(const cocoa::Notification&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visible = true;
    // Until the first report the panel shows its title, or the cancel pressed before.
    if (m_status.empty())
        m_status = m_display.Text("Status");
    DrawLocked();
}

void StitchingStatusPanel::handleHideWindow(const cocoa::Notification& notification)
{
    // The pointer any_cast gives null when the notification carries no ProgressInfo; the hide then
    // just ends the line, without the done state.
    const auto* info = std::any_cast<panorell::ProgressInfo>(&notification.userInfo);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (info != nullptr && Number(*info, panorell::kPictureWritten) != 0) {
        m_overall.PictureWritten();
        // One of one fills the step bar.
        m_count = m_max = 1;
        m_status = m_display.Text("Done");
        DrawLocked();
    }
    m_visible = false;
    // End writes a line end only when a progress line is open.
    m_line.End();
}

void StitchingStatusPanel::handleUpdateProgress(const cocoa::Notification& notification)
{
    const auto* info = std::any_cast<panorell::ProgressInfo>(&notification.userInfo);
    if (info == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int stage = Number(*info, panorell::kStitchStage);
    const int count = Number(*info, panorell::kCount);
    m_max = Number(*info, panorell::kMaxCount);
    m_count = ItemsDone(stage, count);
    m_overall.Report(stage, count, m_max);
    // Stage 0 shows images loaded out of max, stages 1 to 5 show step n of 5, and stage 6 shows
    // blending; any other stage leaves the previous status in place.
    if (stage == 0)
        m_status = m_display.Format("LoadingImages", count, m_max);
    else if (stage >= 1 && stage <= 5)
        m_status = m_display.Format("StepFormat", stage, 5);
    else if (stage == 6)
        m_status = m_display.Text("BlendingBlocks");
    // The optimisation's own reports keep the status of their stage.
    DrawLocked();
}

void StitchingStatusPanel::cancelButton()
{
    m_queue.EnqueueNotification({panorell::kCancelStitching, this, {}}, cocoa::PostingStyle::ASAP);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = m_display.Text("Canceling");
    // Said even before the panel shows: the person pressed it and waits for an answer.
    m_line.Redraw(LineLocked(), m_status);
}

std::string StitchingStatusPanel::StatusText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

std::string StitchingStatusPanel::Line() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return LineLocked();
}

std::string StitchingStatusPanel::LineLocked() const
{
    // Two bars side by side: the step's items done out of its max, then the overall progress out
    // of COverallProgress::kWhole.
    return m_status + "  " + ProgressBar(m_count, m_max, kBarWidth) + " " +
           ProgressBar(m_overall.Done(), COverallProgress::kWhole, kBarWidth);
}

void StitchingStatusPanel::DrawLocked()
{
    // A panel the stitch has not shown, or has hidden, draws nothing.
    if (m_visible)
        m_line.Redraw(LineLocked(), m_status);
}
