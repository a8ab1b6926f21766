// The page commands' work. Not built yet: each says so in the log.

#include "AppDelegate.h"
#include "Log.h"

namespace {
void NotBuilt(const char* name)
{
    cocoa::Log(std::string(name) + ": not built yet");
}
}  // namespace

void AppDelegate::morvStitchThumbsThread() { NotBuilt("morvStitchThumbsThread"); }
void AppDelegate::morvStitchThread(const ArgList&) { NotBuilt("morvStitchThread"); }
void AppDelegate::morvStitchCancel() {}
void AppDelegate::morvRecordAudio() { NotBuilt("morvRecordAudio"); }
void AppDelegate::morvStopRecordAudio() { NotBuilt("morvStopRecordAudio"); }
void AppDelegate::morvSaveAudio() { NotBuilt("morvSaveAudio"); }
void AppDelegate::morvMonitorPlaybackAudio() { NotBuilt("morvMonitorPlaybackAudio"); }
void AppDelegate::morvPlaybackAudio() { NotBuilt("morvPlaybackAudio"); }
void AppDelegate::morvStopPlaybackAudio() { NotBuilt("morvStopPlaybackAudio"); }
void AppDelegate::morvResumeRecord() { NotBuilt("morvResumeRecord"); }
void AppDelegate::morvLaunch(const ArgList&) { NotBuilt("morvLaunch"); }
void AppDelegate::morvOpenManual() { NotBuilt("morvOpenManual"); }
void AppDelegate::morvCommand(const ArgList&, const std::string&) { NotBuilt("morvCommand"); }
void AppDelegate::morvChooseDir() { NotBuilt("morvChooseDir"); }
void AppDelegate::currentVersion() { NotBuilt("currentVersion"); }
void AppDelegate::checkVersion() { NotBuilt("checkVersion"); }
void AppDelegate::backgroundUpdate() { NotBuilt("backgroundUpdate"); }
void AppDelegate::UpdaterDidFindValidUpdate(const cocoa::AppcastItem&) {}
void AppDelegate::UpdaterDidNotFindUpdate() {}
