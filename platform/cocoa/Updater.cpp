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

bool Updater::FindUpdate(AppcastItem& item)
{
    std::string body;
    std::string error;
    std::vector<AppcastItem> items;
    if (m_feedUrl.empty()) {
        Log("update check: no feed address");
        return false;
    }
    if (!m_fetcher.Fetch(m_feedUrl, body, error) || !ParseAppcastFeed(body, items, error)) {
        Log("update check: cannot read the feed " + m_feedUrl + ": " + error);
        return false;
    }
    const AppcastItem* newest = NewestItem(items);
    if (newest == nullptr || CompareVersions(newest->version, m_currentVersion) <= 0)
        return false;
    item = *newest;
    return true;
}

void Updater::CheckForUpdateInformation()
{
    UpdaterDelegate* delegate = m_delegate;
    m_threads.Start([this, delegate] {
        AppcastItem item;
        const bool found = FindUpdate(item);
        m_loop.Post([delegate, found, item] {
            if (delegate == nullptr)
                return;
            if (found)
                delegate->UpdaterDidFindValidUpdate(item);
            else
                delegate->UpdaterDidNotFindUpdate();
        });
    });
}

void Updater::CheckForUpdatesInBackground()
{
    m_threads.Start([this] {
        AppcastItem item;
        Json::Value fields;
        fields["current"] = m_currentVersion;
        if (FindUpdate(item)) {
            fields["found"] = true;
            fields["version"] = item.version;
            fields["url"] = item.url;
            fields["title"] = item.title;
        } else {
            fields["found"] = false;
        }
        m_ui.Show("update", fields);
    });
}

}  // namespace cocoa
