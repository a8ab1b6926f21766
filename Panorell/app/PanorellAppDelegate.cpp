/*
 * Checks the chosen scans, names the picture, asks about replacing an existing file, and then
 * stitches on a worker thread. The worker runs ManageStitching through StitchWith. Finish then
 * stores the outcome under the mutex, clears the running flag and calls stitchEnded. Outcome reads
 * the result under the same lock. WaitForStitch joins the worker before a new thread is started
 * and on destruction.
 */
#include "PanorellAppDelegate.h"

#include <system_error>

#include <algorithm>
#include <filesystem>
#include <new>

#include "Alert.h"
#include "StitchNames.h"

namespace {

namespace fs = std::filesystem;

// The index of "Yes", the first button added in AskToReplace.
constexpr int kFirstButton = 0;

// The button chosen, or kModalResponseAbort.
int AskToReplace(cocoa::UiSink& ui)
{
    cocoa::Alert alert(ui);
    alert.style = cocoa::AlertStyle::Critical;
    alert.messageText = "File Exists";
    alert.informativeText = "Output file already exists. Would you like to overwrite it?";
    alert.AddButton("Yes");
    alert.AddButton("No");
    return alert.RunModal();
}

}  // namespace

// Returns -1, 0 or 1. SortedScans uses only the sign.
int intSort(const std::string& a, const std::string& b, void*) { return a.compare(b) < 0 ? -1 : a == b ? 0 : 1; }

std::vector<std::string> SortedScans(std::vector<std::string> chosen)
{
    std::sort(chosen.begin(), chosen.end(),
              [](const std::string& a, const std::string& b) { return intSort(a, b, nullptr) < 0; });
    return chosen;
}

std::string StitchedPictureName(const std::vector<std::string>& chosen)
{
    const std::vector<std::string> sorted = SortedScans(chosen);
    // For example, "/s/scan01.jpg" and "/s/scan09.jpg" give the prefixes "scan01" and "scan09".
    // The name is then the folder, "Stitch", "scan01-scan09" and ".jpg".
    const std::string first = PanorellAppDelegate::prefixFromFilePath(FileNameOf(sorted.front()));
    const std::string last = PanorellAppDelegate::prefixFromFilePath(FileNameOf(sorted.back()));
    return FolderOf(chosen.front()) + "Stitch" + first + "-" + last + ".jpg";
}

PanorellAppDelegate::PanorellAppDelegate(PanorellEnvironment environment) : m_environment(std::move(environment))
{
}

PanorellAppDelegate::~PanorellAppDelegate() { WaitForStitch(); }

// When there is no ".", find returns npos and substr keeps the whole path.
std::string PanorellAppDelegate::prefixFromFilePath(const std::string& path) { return path.substr(0, path.find('.')); }

bool PanorellAppDelegate::OpenImageFiles(const std::vector<std::string>& chosen)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the lock, because the worker clears the flag in Finish.
        if (m_stitching) {
            m_outcome = ErrorOutcome("a stitch is under way; start another when it has ended");
            return false;
        }
    }
    // Fewer than two scans returns false without setting an outcome.
    if (chosen.size() < 2)
        return false;
    mInputFileArray = SortedScans(chosen);
    mOutputFileName = StitchedPictureName(chosen);

    // A non-empty result is the reason the picture would replace one of the scans.
    const std::string replaced = OutputReplacingScan(mInputFileArray, mOutputFileName);
    if (!replaced.empty()) {
        m_outcome = ErrorOutcome(replaced);
        return false;
    }
    std::error_code ec;
    // symlink_status also counts a dangling link as existing. If the status cannot be read, the
    // file is treated as absent.
    if (fs::exists(fs::symlink_status(mOutputFileName, ec))) {
        const int answer = AskToReplace(m_environment.stitching.screen.ui);
        if (answer == cocoa::kModalResponseAbort) {
            m_outcome = OutcomeOfStitch(StitchEnd::Canceled, "", false);
            return false;
        }
        // Any answer other than "Yes", apart from an abort, declines and leaves the file as it
        // was.
        if (answer != kFirstButton) {
            m_outcome = {kPanorellDeclined, "", mOutputFileName + " already exists and was left as it was", {}};
            return false;
        }
    }

    // Assigning to a std::thread that is still joinable calls std::terminate, so any ended worker
    // is joined first.
    WaitForStitch();  // an ended stitch's thread
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the thread starts, so a second call is refused at once.
        m_stitching = true;
        try {
            m_worker = std::thread(&PanorellAppDelegate::doStitching, this, mInputFileArray, mOutputFileName);
            return true;
        } catch (const std::system_error&) {
            // No thread to spare (a limit on processes): stitched here, the panel told
            // once the stitch has ended.
        }
    }
    // Runs after the lock is released, because Finish takes the same mutex. stitchEnded then runs
    // on this thread.
    doStitching(mInputFileArray, mOutputFileName);
    return true;
}

void PanorellAppDelegate::doStitching(std::vector<std::string> files, std::string output)
{
    PanorellOutcome outcome;
    // An exception may not leave this thread: it would end the process.
    try {
        ManageStitching manager(m_environment.stitching);
        outcome = StitchWith(manager, files, output);
    } catch (const std::bad_alloc&) {
        outcome = ErrorOutcome("out of memory");
    } catch (...) {
        outcome = ErrorOutcome("the stitch failed");
    }
    // The manager has gone, and with it the panel: the person may be told now.
    Finish(std::move(outcome));
}

PanorellOutcome PanorellAppDelegate::StitchWith(ManageStitching& manager, const std::vector<std::string>& files,
                                                const std::string& output)
{
    PanorellOutcome outcome;
    try {
        const bool written = manager.manageStitchingWithFiles(files, output);
        outcome = OutcomeOfStitch(manager.LastEnd(), output, manager.PictureLacksScans());
        // A picture that fails to open only adds a note, so the exit status still reports it as
        // written.
        if (written && m_environment.openPicture && !displayImage(output))
            outcome.notes.push_back("the picture could not be opened");
    } catch (const std::bad_alloc&) {
        outcome = ErrorOutcome("out of memory");
    } catch (const std::exception& e) {
        outcome = ErrorOutcome(e.what());
    }
    const std::vector<std::string>& notes = manager.Notes();
    // The manager's notes come first, ahead of any note added here.
    outcome.notes.insert(outcome.notes.begin(), notes.begin(), notes.end());
    return outcome;
}

void PanorellAppDelegate::Finish(PanorellOutcome outcome)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcome = std::move(outcome);
        m_stitching = false;
    }
    if (m_environment.stitchEnded)
        m_environment.stitchEnded();
}

bool PanorellAppDelegate::displayImage(const std::string& picture) { return m_environment.workspace.OpenFile(picture); }

bool PanorellAppDelegate::showHelp() { return m_environment.workspace.OpenFile(m_environment.helpFile); }

void PanorellAppDelegate::WaitForStitch()
{
    // The worker cannot join itself, for example when stitchEnded leads back here.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

PanorellOutcome PanorellAppDelegate::Outcome() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outcome;
}
