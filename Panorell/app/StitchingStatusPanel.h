#pragma once
// Panorell's progress panel as a line on the person's stream: the status, a bar for
// the current step (its items done) and a bar for the whole stitch, full once the
// picture is written. It follows the status dialog's notifications, which arrive on
// the stitching thread;
// its Cancel button, pressed on the main thread, asks the manager to cancel through
// the notification queue.

#include <mutex>
#include <string>

#include "DisplayStrings.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "OverallProgress.h"
#include "TerminalLine.h"

class StitchingStatusPanel {
public:
    // Observes "ShowWindow", "HideWindow" and "UpdateProgress" from any sender.
    StitchingStatusPanel(cocoa::NotificationCenter& center, cocoa::NotificationQueue& queue, CTerminalLine& line,
                         const CDisplayStrings& display);
    ~StitchingStatusPanel();
    StitchingStatusPanel(const StitchingStatusPanel&) = delete;
    StitchingStatusPanel& operator=(const StitchingStatusPanel&) = delete;

    void handleShowWindow(const cocoa::Notification& notification);
    void handleHideWindow(const cocoa::Notification& notification);
    void handleUpdateProgress(const cocoa::Notification& notification);
    // Enqueues "CancelStitching" and shows the canceling text.
    void cancelButton();

    std::string StatusText() const;
    // The line as drawn now.
    std::string Line() const;

private:
    std::string LineLocked() const;
    void DrawLocked();

    cocoa::NotificationCenter& m_center;
    cocoa::NotificationQueue& m_queue;
    CTerminalLine& m_line;
    const CDisplayStrings& m_display;
    cocoa::NotificationCenter::ObserverId m_observers[3] = {};

    // The panel's lock: one update, or the cancel, at a time.
    mutable std::mutex m_mutex;
    bool m_visible = false;
    std::string m_status;
    int m_count = 0, m_max = 0;  // the step bar: items done of max
    COverallProgress m_overall;
};

// A bar of `width` cells, `value` of `max` filled; an empty range draws an empty bar.
std::string ProgressBar(int value, int max, int width);
