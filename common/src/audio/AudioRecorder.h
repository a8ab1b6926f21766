#pragma once
// The recorder and player behind the page's audio commands. One recording of the
// default input is held in memory (lastRecording), played back on the default
// output and saved as a raw file. Recording and playback each run on a detached
// thread; callers start and stop them through an AudioSyncData and by polling every
// 50 ms. Waits have no time-out: a recording waits for its stop, a monitor for the
// playback started beside it.

#include <atomic>
#include <chrono>
#include <string>

#include "AudioSyncData.h"
#include "Recording.h"

// When set, the next record thread appends to the recording instead of replacing it.
extern std::atomic<bool> resumeFromPause;

// Unless playing or recording: starts a record thread that replaces the recording
// once its stream has started.
void beginRecording(AudioSyncData* sync);
// As beginRecording, but the new samples are appended.
void resumeRecording(AudioSyncData* sync);
// If recording: asks the record thread to end and returns when it has.
void stopRecording(AudioSyncData* sync);
// Unless playing: waits until a monitor waits, then starts a play thread.
void beginPlaying(AudioSyncData* sync);
// If playing: asks the play thread to end after its current write; does not wait.
void stopPlaying(AudioSyncData* sync);
// Returns at once when a monitor already waits; else returns once a playback has
// started and ended.
void beginMonitorPlaying(AudioSyncData* sync);

// Writes the recording at path as a raw file (interleaved stereo little-endian
// 32-bit floats, no header), replacing any file there only when complete. 0 written,
// 1 the file could not be made, 2 writing it failed; then `why` (when given) names
// the file and the reason.
int saveAudio(const std::string& path, std::string* why = nullptr);

// The thread routines; the argument is the AudioSyncData.
void* record(void* sync);
void* play(void* sync);
// Starts routine(sync) on a detached thread. 0, or the platform's error number.
int thread_start(void* (*routine)(void*), AudioSyncData* sync);
void thread_sleep(unsigned milliseconds);

// The line of the latest failure of an audio thread (also written on standard error);
// empty before the first.
std::string LastAudioFailure();
// Waits until no audio thread of this unit runs; false when the time ran out first.
bool WaitUntilAudioIdle(std::chrono::milliseconds timeout);
