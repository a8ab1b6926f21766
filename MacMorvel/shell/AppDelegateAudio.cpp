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

void AppDelegate::morvRecordAudio()
{
    CaughtAs("morvRecordAudio", [&] {
        Log("morvRecordAudio");
        beginRecording(&_sync);
    });
    PerformOnMainThread([this] { recordNotify("RecStarted"); });
}

void AppDelegate::morvStopRecordAudio()
{
    CaughtAs("morvStopRecordAudio", [&] {
        Log("morvStopRecordAudio");
        stopRecording(&_sync);
    });
    PerformOnMainThread([this] { recordNotify("RecStopped"); });
}

void AppDelegate::morvResumeRecord()
{
    CaughtAs("morvResumeRecord", [&] {
        Log("morvResumeRecord");
        resumeRecording(&_sync);
    });
    PerformOnMainThread([this] { recordNotify("RecResumed"); });
}

void AppDelegate::morvPlaybackAudio()
{
    CaughtAs("morvPlaybackAudio", [&] {
        Log("morvPlaybackAudio");
        beginPlaying(&_sync);
    });
    PerformOnMainThread([this] { playbackNotify("PlayStarted"); });
}

void AppDelegate::morvStopPlaybackAudio()
{
    CaughtAs("morvStopPlaybackAudio", [&] {
        Log("morvStopPlaybackAudio");
        stopPlaying(&_sync);
    });
    PerformOnMainThread([this] { playbackNotify("PlayStopped"); });
}

void AppDelegate::morvMonitorPlaybackAudio()
{
    CaughtAs("morvMonitorPlaybackAudio", [&] {
        Log("morvMonitorPlaybackAudio");
        beginMonitorPlaying(&_sync);
    });
    PerformOnMainThread([this] { monitorNotify(); });
}

void AppDelegate::morvSaveAudio()
{
    bool saved = false;
    CaughtAs("morvSaveAudio", [&] {
        Log("morvSaveAudio");
        ProcessPipe* pipe = _cmdpipe.get();
        std::map<std::string, std::string> reply;
        std::string message;
        if (pipe == nullptr || pipe->command_line("rawaudiopath", reply, message) != ProcessPipe::kSucceeded ||
            reply["status"] != "ok")
            return;
        const auto path = reply.find("path");
        if (path == reply.end())
            return;
        const int written = saveAudio(path->second);
        if (written != 0)
            Log("morvSaveAudio: cannot write " + path->second + " (" + std::to_string(written) + ")");
        saved = written == 0;
    });
    PerformOnMainThread([this, saved] { saveNotify(saved ? "SaveSuccess" : "SaveFailure"); });
}

void AppDelegate::NotifyAudio(const std::string& function, const std::vector<ScriptValue>& args)
{
    Log("JS " + function);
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
    NotifyAudio("morvMonitorPlaybackAudioCallback", {});
}
