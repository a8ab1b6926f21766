// The audio commands: each acts on the shared flags, then answers the page whether or
// not it acted; and the save, at the path the backend names.

#include <map>
#include <string>

#include "AppDelegate.h"
#include "AudioRecorder.h"
#include "HandlerGuard.h"
#include "Log.h"
#include "ProcessPipe.h"

using cocoa::Log;
using cocoa::ScriptValue;

// Runs the operation on `_sync` inside `CaughtAs`, which logs a throw under the handler's name
// instead of letting it escape, and only then queues the answer on the main thread; the answer is
// queued even when the operation threw.
void AppDelegate::AudioCommand(const char* handler, void (*operation)(AudioSyncData*), std::function<void()> answer)
{
    CaughtAs(handler, [&] {
        Log(handler);
        operation(&_sync);
    });
    PerformOnMainThread(std::move(answer));
}

void AppDelegate::morvRecordAudio()
{
    AudioCommand("morvRecordAudio", beginRecording, [this] { recordNotify("RecStarted"); });
}

void AppDelegate::morvStopRecordAudio()
{
    AudioCommand("morvStopRecordAudio", stopRecording, [this] { recordNotify("RecStopped"); });
}

void AppDelegate::morvResumeRecord()
{
    AudioCommand("morvResumeRecord", resumeRecording, [this] { recordNotify("RecResumed"); });
}

void AppDelegate::morvPlaybackAudio()
{
    // The same answer is sent by the dispatcher's fallback when no thread can be started, so the
    // page cannot tell a started playback from a refused one.
    AudioCommand("morvPlaybackAudio", beginPlaying, [this] { playbackNotify("PlayStarted"); });
}

void AppDelegate::morvStopPlaybackAudio()
{
    AudioCommand("morvStopPlaybackAudio", stopPlaying, [this] { playbackNotify("PlayStopped"); });
}

void AppDelegate::morvMonitorPlaybackAudio()
{
    AudioCommand("morvMonitorPlaybackAudio", beginMonitorPlaying, [this] { monitorNotify(); });
}

void AppDelegate::morvSaveAudio()
{
    // Starts false, so every early return below, and any throw, ends in "SaveFailure".
    bool saved = false;
    CaughtAs("morvSaveAudio", [&] {
        Log("morvSaveAudio");
        ProcessPipe* pipe = _cmdpipe.get();
        std::map<std::string, std::string> reply;
        std::string message;
        // `operator[]` inserts an empty "status" when the reply has none, and that empty text is
        // not "ok", so a reply without a status is treated as a failure.
        if (pipe == nullptr || pipe->command_line("rawaudiopath", reply, message) != ProcessPipe::kSucceeded ||
            reply["status"] != "ok")
            return;
        const auto path = reply.find("path");
        if (path == reply.end())
            return;
        std::string why;
        // Only a return of 0 from `saveAudio` counts as saved; any other value logs the reason it
        // wrote into `why`.
        saved = saveAudio(path->second, &why) == 0;
        if (!saved)
            Log("morvSaveAudio: " + why);
    });
    // `saved` is captured by value after the guarded work has ended, so the page gets exactly one
    // answer whatever happened above.
    PerformOnMainThread([this, saved] { saveNotify(saved ? "SaveSuccess" : "SaveFailure"); });
}

void AppDelegate::NotifyAudio(const std::string& function, const std::vector<ScriptValue>& args)
{
    Log("JS " + function);
    // A false from `CallPage` is only logged; the "done" line is written either way.
    if (!CallPage(function, args))
        Log("wso invalid");
    Log("JS " + function + " done");
}

void AppDelegate::recordNotify(const std::string& text)
{
    NotifyAudio("morvRecordAudioCallback", {ScriptValue::String(text)});
}

void AppDelegate::playbackNotify(const std::string& text)
{
    NotifyAudio("morvPlaybackAudioCallback", {ScriptValue::String(text)});
}

void AppDelegate::saveNotify(const std::string& text)
{
    NotifyAudio("morvSaveAudioCallback", {ScriptValue::String(text)});
}

void AppDelegate::monitorNotify()
{
    // The monitor callback is the only audio answer that carries no arguments.
    NotifyAudio("morvMonitorPlaybackAudioCallback", {});
}
