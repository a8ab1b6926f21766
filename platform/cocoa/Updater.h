#pragma once
// The update framework: reads the feed at its address in the background and tells
// its delegate, on the main thread, whether a release newer than the running one is
// there. A failed read counts as none, and is logged. The background check only
// shows what it found; nothing is downloaded or run.

#include <string>

#include "AppcastFeed.h"
#include "BackgroundThreads.h"
#include "FeedFetcher.h"
#include "MainLoop.h"
#include "UiSink.h"

namespace cocoa {

inline const char* const kFeedSetting = "updateFeed";

class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual void UpdaterDidFindValidUpdate(const AppcastItem& item) = 0;
    virtual void UpdaterDidNotFindUpdate() = 0;
};

class Updater {
public:
    // Every reference must outlive the checks started (the owner waits for threads).
    Updater(MainLoop& loop, BackgroundThreads& threads, UiSink& ui, FeedFetcher& fetcher, std::string feedUrl,
            std::string currentVersion);

    // Main thread; the delegate is not owned.
    void SetDelegate(UpdaterDelegate* delegate) { m_delegate = delegate; }
    // Update information only: the delegate hears on the main thread.
    void CheckForUpdateInformation();
    // Shows "update" with what was found; the delegate is not told.
    void CheckForUpdatesInBackground();

    // The check itself, on the calling thread: true with the newest item when it is
    // newer than the running version.
    bool FindUpdate(AppcastItem& item);

private:
    MainLoop& m_loop;
    BackgroundThreads& m_threads;
    UiSink& m_ui;
    FeedFetcher& m_fetcher;
    const std::string m_feedUrl;
    const std::string m_currentVersion;
    UpdaterDelegate* m_delegate = nullptr;
};

}  // namespace cocoa
