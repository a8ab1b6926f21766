#pragma once
// The update framework: reads the feed at its address in the background and tells
// its delegate, on the main thread, whether a release newer than the running one is
// there, or that the check could not be made (logged). The background check only
// shows what it found; nothing is downloaded or run.

#include <functional>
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
    // No feed address, a feed that could not be read or is no feed, a canceled check.
    virtual void UpdaterDidAbortWithError(const std::string& error) = 0;
};

enum class UpdateCheck { Found, NoneNewer, Failed };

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

    // Ends the checks under way at once, and every later one: they fail. Any thread.
    void Cancel() { m_fetcher.Cancel(); }

    // The check itself, on the calling thread: Found with the newest item when it is
    // newer than the running version; Failed with the reason.
    UpdateCheck FindUpdate(AppcastItem& item, std::string& error);

private:
    using Report = std::function<void(UpdateCheck found, const AppcastItem& item, const std::string& error)>;
    // FindUpdate on a thread of its own, then report there; where no thread can be
    // started, reported here at once as failed.
    void StartCheck(const char* name, Report report);

    MainLoop& m_loop;
    BackgroundThreads& m_threads;
    UiSink& m_ui;
    FeedFetcher& m_fetcher;
    const std::string m_feedUrl;
    const std::string m_currentVersion;
    UpdaterDelegate* m_delegate = nullptr;
};

}  // namespace cocoa
