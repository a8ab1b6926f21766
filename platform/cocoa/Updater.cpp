/*
 * Runs update checks. FindUpdate fetches and parses the feed and compares its newest item with the
 * running version; StartCheck runs it on a background thread. The two public checks route the
 * outcome either to the delegate through the main loop or straight to the UI sink.
 */
#include "Updater.h"

#include <system_error>

#include "Log.h"

namespace cocoa {

Updater::Updater(MainLoop& loop, BackgroundThreads& threads, UiSink& ui, FeedFetcher& fetcher, std::string feedUrl,
                 std::string currentVersion)
    : m_loop(loop),
      m_threads(threads),
      m_ui(ui),
      m_fetcher(fetcher),
      m_feedUrl(std::move(feedUrl)),
      m_currentVersion(std::move(currentVersion))
{
}

UpdateCheck Updater::FindUpdate(AppcastItem& item, std::string& error)
{
    std::string body;
    std::vector<AppcastItem> items;
    if (m_feedUrl.empty()) {
        error = "no feed address";
        Log("update check: " + error);
        return UpdateCheck::Failed;
    }
    if (!m_fetcher.Fetch(m_feedUrl, body, error) || !ParseAppcastFeed(body, items, error)) {
        Log("update check: cannot read the feed " + m_feedUrl + ": " + error);
        return UpdateCheck::Failed;
    }
    const AppcastItem* newest = NewestItem(items);
    // An equal version is not newer, since CompareVersions must return above 0; a feed without
    // items also gives NoneNewer.
    if (newest == nullptr || CompareVersions(newest->version, m_currentVersion) <= 0)
        return UpdateCheck::NoneNewer;
    item = *newest;
    return UpdateCheck::Found;
}

void Updater::StartCheck(const char* name, Report report)
{
    try {
        m_threads.Start(name, [this, report] {
            AppcastItem item;
            std::string error;
            const UpdateCheck found = FindUpdate(item, error);
            report(found, item, error);
        });
    } catch (const std::system_error& failed) {
        report(UpdateCheck::Failed, AppcastItem(), "no thread could be started for it: " + failed.code().message());
    }
}

void Updater::CheckForUpdateInformation()
{
    // The delegate is read now, on the calling thread, so a later SetDelegate does not change who
    // hears about this check.
    UpdaterDelegate* delegate = m_delegate;
    StartCheck("update check", [this, delegate](UpdateCheck found, const AppcastItem& item, const std::string& error) {
        // Posted so the delegate is called on the main thread; the values are captured as copies
        // because the worker's item and error go out of scope.
        m_loop.Post([delegate, found, item, error] {
            if (delegate == nullptr)
                return;
            if (found == UpdateCheck::Found)
                delegate->UpdaterDidFindValidUpdate(item);
            else if (found == UpdateCheck::NoneNewer)
                delegate->UpdaterDidNotFindUpdate();
            else
                delegate->UpdaterDidAbortWithError(error);
        });
    });
}

void Updater::CheckForUpdatesInBackground()
{
    StartCheck("background update check",
               [this](UpdateCheck found, const AppcastItem& item, const std::string& error) {
                   Json::Value fields;
                   fields["current"] = m_currentVersion;
                   fields["found"] = found == UpdateCheck::Found;
                   if (found == UpdateCheck::Found) {
                       fields["version"] = item.version;
                       fields["url"] = item.url;
                       fields["title"] = item.title;
                   } else if (found == UpdateCheck::Failed) {
                       fields["error"] = error;
                   }
                   // Shown from the worker thread, or from the caller when no thread started, not
                   // through the main loop.
                   m_ui.Show("update", fields);
               });
}

}  // namespace cocoa
