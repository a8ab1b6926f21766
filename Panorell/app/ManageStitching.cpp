/*
 * Runs one stitch at a time on the calling thread with a fresh status dialog, and lets a cancel
 * notification from another thread reach that dialog. A mutex guards the dialog and the running
 * flag. The running flag is set when a stitch starts, and a guard object clears it however the
 * stitch ends. The stitch's end, notes and missing-scans flag are copied out afterwards so that
 * the caller can read them.
 */
#include "ManageStitching.h"

#include "PanorellNotifications.h"
#include "StitchNames.h"

namespace {

// Clears the running flag however the stitch ends.
class CStitchUnderWay {
public:
    // Holds references only, so the mutex and flag must outlive it.
    CStitchUnderWay(std::mutex& mutex, bool& stitching) : m_mutex(mutex), m_stitching(stitching) {}
    ~CStitchUnderWay()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stitching = false;
    }
    CStitchUnderWay(const CStitchUnderWay&) = delete;
    CStitchUnderWay& operator=(const CStitchUnderWay&) = delete;

private:
    std::mutex& m_mutex;
    bool& m_stitching;
};

}  // namespace

ManageStitching::ManageStitching(StitchingEnvironment environment) : m_environment(std::move(environment))
{
    m_observer = m_environment.center.AddObserver(
        panorell::kCancelStitching, nullptr, [this](const cocoa::Notification& n) { handleCancelStitching(n); });
}

ManageStitching::~ManageStitching()
{
    // Stops listening first, so that no cancel can reach the dialog while it is being dropped.
    m_environment.center.RemoveObserver(m_observer);
    std::unique_ptr<panorell::CStatusDlg> dialog;
    {
        std::lock_guard<std::mutex> lock(m_dialogMutex);
        // The dialog is moved out under the lock and destroyed at the end of the destructor, after
        // the lock is released.
        dialog = std::move(m_dialog);
    }
}

bool ManageStitching::manageStitchingWithFiles(const std::vector<std::string>& files, const std::string& output)
{
    // The raw pointer stays valid outside the lock, because only this method replaces m_dialog.
    auto made = std::make_unique<panorell::CStatusDlg>(m_environment.center);
    panorell::CStatusDlg* dialog = made.get();
    {
        std::lock_guard<std::mutex> lock(m_dialogMutex);
        // A dialog of an earlier stitch goes (and hides the panel) below, unlocked.
        std::swap(made, m_dialog);
        m_stitching = true;
    }
    made.reset();
    // Declared after the flag is set. It outlives `stitching`, so the flag clears only after the
    // stitch object has gone, on return or on throw.
    const CStitchUnderWay underWay(m_dialogMutex, m_stitching);
    CStitching stitching(m_environment.applicationFolder, FolderOf(output), m_environment.screen);
    m_notes.clear();
    bool written = false;
    try {
        written = stitching.CManageStitching(files, output, dialog);
    } catch (...) {
        // Notes are kept before rethrowing, so that Notes() still reports them after a failure.
        m_notes = stitching.Notes();
        throw;
    }
    m_notes = stitching.Notes();
    m_end = stitching.LastEnd();
    if (written)
        dialog->PictureWritten();
    m_lacksScans = stitching.PictureLacksScans();
    return written;
}

void ManageStitching::handleCancelStitching(const cocoa::Notification&)
{
    std::lock_guard<std::mutex> lock(m_dialogMutex);
    // A cancel that arrives after the flag has cleared is ignored, even though the last dialog is
    // still held.
    if (m_stitching && m_dialog)
        m_dialog->SetCanceled(true);
}
