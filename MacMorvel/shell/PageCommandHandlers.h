#pragma once
// The seam between the dispatcher and the work behind each page command. The
// dispatcher chooses the thread; a handler only does its command's work.

#include <string>
#include <vector>

#include "ScriptValue.h"

using ArgList = std::vector<cocoa::ScriptValue>;

class PageCommandHandlers {
public:
    virtual ~PageCommandHandlers() = default;

    // Each on a new background thread.
    virtual void morvStitchThumbsThread() = 0;
    virtual void morvStitchThread(const ArgList& paths) = 0;
    virtual void morvStitchCancel() = 0;
    virtual void morvRecordAudio() = 0;
    virtual void morvStopRecordAudio() = 0;
    virtual void morvSaveAudio() = 0;
    virtual void morvMonitorPlaybackAudio() = 0;
    virtual void morvPlaybackAudio() = 0;
    virtual void morvStopPlaybackAudio() = 0;
    virtual void morvResumeRecord() = 0;
    virtual void morvLaunch(const ArgList& args) = 0;
    virtual void morvOpenManual() = 0;
    virtual void morvCommand(const ArgList& args, const std::string& callback) = 0;

    // On the main thread.
    virtual void morvChooseDir() = 0;
    virtual void currentVersion() = 0;
    virtual void checkVersion() = 0;
    virtual void backgroundUpdate() = 0;
};

// The Facebook commands: login window and photo upload.
class FacebookCommandHandlers {
public:
    virtual ~FacebookCommandHandlers() = default;

    // On the main thread.
    virtual void fbLogin() = 0;
    virtual void fbLogout() = 0;
    virtual void cancelUpload() = 0;   // "morvcancelfacebook"
    virtual void abandonLogin() = 0;   // "morvabandonfacebook"
    // On a new background thread.
    virtual void morvUpload(const ArgList& files) = 0;
};
