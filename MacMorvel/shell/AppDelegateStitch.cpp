// The stitch: one driver per request on its own thread, progress answers from the
// driver's callback, a final answer whatever happens, and a cancel from another thread.

#include "AppDelegate.h"
#include "HandlerGuard.h"
#include "Log.h"
#include "MorvStitch.h"
#include "ThumbnailRequest.h"

#include <utility>

using cocoa::Log;
using cocoa::ScriptValue;

namespace {

// The page gives its paths without the leading slash; one that has it keeps it single.
std::string ScanPath(const std::string& pagePath)
{
    return !pagePath.empty() && pagePath.front() == '/' ? pagePath : "/" + pagePath;
}

}  // namespace

void stitch_progress_callback(int percent, void* user)
{
    static_cast<AppDelegate*>(user)->StitchProgressed(percent);
}

bool AppDelegate::ClaimStitch()
{
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    if (m_stitchRunning)
        return false;
    m_stitchRunning = true;
    m_stitchCancelRequested = false;
    return true;
}

StitchAnswer AppDelegate::StitchSnapshot() const
{
    return StitchAnswer{_stitch_progress, _stitch_thread_finished, _stitched_path,
                        _stitched_thumbnail, _stitch_errmsg, _stitch_warnmsg};
}

void AppDelegate::morvStitchThread(const ArgList& paths)
{
    Log("morvStitchThread");
    if (!ClaimStitch()) {
        Log("morvStitchThread: a stitch is running already; this one is refused");
        // The page must hear of it; the running stitch's answers are left as they are.
        StitchAnswer refused;
        refused.finished = true;
        refused.error = MorvStitch::kStitchRunning;
        PerformOnMainThread([this, refused] { stitchNotify(refused); });
        return;
    }
    const bool ranThrough = CaughtAs("morvStitchThread", [&] { RunStitch(paths); });

    StitchAnswer answer;
    std::unique_ptr<MorvStitch> driver;
    bool closeWindow = false;
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        if (!ranThrough) {
            // The page must not wait for ever for a run that broke.
            _stitch_canceled = true;
            _stitch_errmsg = "exception";
            _stitched_path.clear();
        }
        _stitch_thread_finished = true;
        if (!_stitch_canceled)
            _stitch_progress = 100;
        answer = StitchSnapshot();
        driver = std::move(_stitchobj);
        // Free before the answer leaves, so a stitch the page sends on it is not refused.
        m_stitchRunning = false;
        closeWindow = std::exchange(m_closeAfterStitch, false);
    }
    // The run's log may have gone to its results folder; these belong in the console log.
    if (driver)
        for (const std::string& note : driver->m_notes)
            Log("morvStitchThread: " + note);
    driver.reset();
    PerformOnMainThread([this, answer, closeWindow] {
        stitchNotify(answer);
        if (closeWindow)
            _window.Close();
    });
}

void AppDelegate::morvStitchRefused()
{
    // As a run that broke: the page must not wait for it.
    StitchAnswer refused;
    refused.finished = true;
    refused.error = "exception";
    stitchNotify(refused);
}

bool AppDelegate::windowShouldClose()
{
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        if (!m_stitchRunning)
            return true;
        m_closeAfterStitch = true;
    }
    morvStitchCancel();
    // A run that does not end closes the window all the same.
    m_env.loop.AddTimer(kCommandWait, cocoa::Duration::zero(), [this] { _window.Close(); });
    return false;
}

void AppDelegate::RunStitch(const ArgList& paths)
{
    // Fewer than two scans too: the driver answers that it cannot stitch them.
    auto created = std::make_unique<MorvStitch>();
    MorvStitch& driver = *created;
    driver.SetProgressCallback(stitch_progress_callback, this);
    driver.SetAppDirectory(m_env.bundle.BundlePath());
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        _stitchobj = std::move(created);
        _stitch_errmsg.clear();
        _stitch_warnmsg.clear();
        _stitched_path.clear();
        // A run that ends without a picture shows no earlier run's thumbnail either.
        _stitched_thumbnail.clear();
        _stitched_size.clear();
        _stitch_thread_finished = false;
        _stitch_progress = 0;
    }
    for (const ScriptValue& path : paths)
        driver.AddImage(ScanPath(path.AsString()));

    std::string error, warning;
    bool ok = false;
    bool canceledEarly = false;
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        canceledEarly = m_stitchCancelRequested;
    }
    if (!canceledEarly)
        ok = driver.ManageStitching(error, warning);

    std::string picture;
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        _stitch_errmsg = ok ? error : "canceled";
        _stitch_warnmsg = warning;
        _stitch_canceled = !ok;
        if (!ok || !error.empty())
            return;  // a driver error: "no_overlap", too few scans
        _stitched_path = picture = driver.GetOutputImage();
    }
    std::string thumbnail, size;
    write_thumbnail(_cmdpipe.get(), picture, thumbnail, size, true);
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        _stitched_thumbnail = thumbnail;
        _stitched_size = size;
    }
    driver.ProgressIncrement();
}

void AppDelegate::StitchProgressed(int percent)
{
    StitchAnswer answer;
    {
        std::lock_guard<std::mutex> lock(m_stitchMutex);
        _stitch_progress = percent;
        // A cancel that came while the run was not yet under way.
        if (m_stitchCancelRequested && _stitchobj)
            _stitchobj->CancelStitching();
        answer = StitchSnapshot();
    }
    PerformOnMainThread([this, answer] { stitchNotify(answer); });
}

void AppDelegate::stitchNotify(const StitchAnswer& answer)
{
    Log("JS morvStitchCallback ");
    CallPage("morvStitchCallback",
             {ScriptValue::Number(answer.progress), ScriptValue::Boolean(answer.finished),
              ScriptValue::String(answer.path), ScriptValue::String(answer.thumbnail),
              ScriptValue::String(answer.error), ScriptValue::String(answer.warning)});
}

void AppDelegate::morvStitchCancel()
{
    Log("morvStitchCancel");
    std::lock_guard<std::mutex> lock(m_stitchMutex);
    if (!m_stitchRunning)
        return;
    m_stitchCancelRequested = true;
    if (_stitchobj)
        _stitchobj->CancelStitching();
}
