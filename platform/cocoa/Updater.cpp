#include "Updater.h"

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
    if (newest == nullptr || CompareVersions(newest->version, m_currentVersion) <= 0)
        return UpdateCheck::NoneNewer;
    item = *newest;
    return UpdateCheck::Found;
}

void Updater::CheckForUpdateInformation()
{
    UpdaterDelegate* delegate = m_delegate;
    m_threads.Start("update check", [this, delegate] {
        AppcastItem item;
        std::string error;
        const UpdateCheck found = FindUpdate(item, error);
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
    m_threads.Start("background update check", [this] {
        AppcastItem item;
        std::string error;
        Json::Value fields;
        fields["current"] = m_currentVersion;
        const UpdateCheck found = FindUpdate(item, error);
        fields["found"] = found == UpdateCheck::Found;
        if (found == UpdateCheck::Found) {
            fields["version"] = item.version;
            fields["url"] = item.url;
            fields["title"] = item.title;
        } else if (found == UpdateCheck::Failed) {
            fields["error"] = error;
        }
        m_ui.Show("update", fields);
    });
}

}  // namespace cocoa
