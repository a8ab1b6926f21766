#include "AudioRecorder.h"

#include <cstring>
#include <mutex>

#include "AudioControl.h"

std::atomic<bool> resumeFromPause{false};

namespace {
constexpr unsigned kPollMilliseconds = 50;

// Orders the flag changes of callers and threads: at most one thread of each kind
// starts, and a stop is raised only while a thread is still there to clear it.
// Never destroyed, as detached threads take it on their way out.
std::mutex& FlagLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// A stop shared by both threads stays raised until the last of them has ended.
void ClearStopUnlessOtherRuns(AudioSyncData* sync, const std::atomic<bool>& otherRuns)
{
    if (!otherRuns)
        sync->stop = false;
}

bool ClaimRecording(AudioSyncData* sync, bool resume)
{
    std::lock_guard<std::mutex> lock(FlagLock());
    if (sync->is_playing || sync->is_recording)
        return false;
    if (resume)
        resumeFromPause = true;
    sync->is_recording = true;
    return true;
}

bool ClaimPlayback(AudioSyncData* sync)
{
    std::lock_guard<std::mutex> lock(FlagLock());
    if (sync->is_playing)
        return false;
    sync->is_playing = true;
    return true;
}

void StartClaimedThread(void* (*routine)(void*), AudioSyncData* sync, const char* name,
                        void (*finish)(AudioSyncData*))
{
    const int error = thread_start(routine, sync);
    if (error == 0)
        return;
    ReportAudioFailure(std::string("audio ") + name + ": cannot start the thread: " + std::strerror(error));
    finish(sync);
}

void StartRecording(AudioSyncData* sync, bool resume)
{
    if (ClaimRecording(sync, resume))
        StartClaimedThread(record, sync, "record", FinishRecordThread);
}
}  // namespace

void FinishRecordThread(AudioSyncData* sync)
{
    std::lock_guard<std::mutex> lock(FlagLock());
    resumeFromPause = false;
    ClearStopUnlessOtherRuns(sync, sync->is_playing);
    sync->is_recording = false;
    ++sync->record_threads_ended;
}

void FinishPlayThread(AudioSyncData* sync)
{
    std::lock_guard<std::mutex> lock(FlagLock());
    ClearStopUnlessOtherRuns(sync, sync->is_recording);
    sync->is_playing = false;
    ++sync->play_threads_ended;
}

void beginRecording(AudioSyncData* sync) { StartRecording(sync, false); }

void resumeRecording(AudioSyncData* sync) { StartRecording(sync, true); }

void stopRecording(AudioSyncData* sync)
{
    unsigned endedBefore = 0;
    {
        std::lock_guard<std::mutex> lock(FlagLock());
        if (!sync->is_recording)
            return;
        endedBefore = sync->record_threads_ended;
        sync->stop = true;
    }
    // The count, not is_recording: a recording begun meanwhile must not hold us.
    do
        thread_sleep(kPollMilliseconds);
    while (sync->record_threads_ended == endedBefore);
}

void beginPlaying(AudioSyncData* sync)
{
    const unsigned request = ++sync->plays_begun;
    if (sync->is_playing)
        return;
    while (!sync->is_monitoring && sync->monitors_begun < request)
        thread_sleep(kPollMilliseconds);
    if (ClaimPlayback(sync))
        StartClaimedThread(play, sync, "play", FinishPlayThread);
}

void stopPlaying(AudioSyncData* sync)
{
    std::lock_guard<std::mutex> lock(FlagLock());
    if (sync->is_playing)
        sync->stop = true;
}

void beginMonitorPlaying(AudioSyncData* sync)
{
    // Read before is_monitoring rises, so that no playback it lets start goes unseen.
    const unsigned endedBefore = sync->play_threads_ended;
    // Counted once the watch is up (or another's is), so that a playback let start by
    // the count is one a monitor sees end.
    if (sync->is_monitoring.exchange(true)) {
        ++sync->monitors_begun;
        return;
    }
    ++sync->monitors_begun;
    do
        thread_sleep(kPollMilliseconds);
    while (sync->play_threads_ended == endedBefore);
    sync->is_monitoring = false;
}
