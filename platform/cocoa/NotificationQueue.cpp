/*
 * With Now, the notification goes straight to the center. Otherwise the notification's name and
 * object pointer go on a shared Waiting list, and a main-loop task later takes them off and posts.
 * While a key is on that list, further notifications with the same key are dropped. ASAP and
 * WhenIdle take the same path.
 */
#include "NotificationQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace cocoa {

struct NotificationQueue::Waiting {
    std::mutex mutex;
    // The key leaves out userInfo, so a dropped duplicate's userInfo is lost and the first one's
    // is posted.
    std::vector<std::pair<std::string, const void*>> keys;

    // False when one of that name and sender already waits.
    bool Add(const Notification& n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto key = std::make_pair(n.name, n.object);
        // Two ASAP enqueues of ("Changed", p) before the loop runs: the second stops here and only
        // one post happens.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return false;
        keys.push_back(key);
        return true;
    }
    void Remove(const Notification& n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = std::find(keys.begin(), keys.end(), std::make_pair(n.name, n.object));
        if (it != keys.end())
            keys.erase(it);
    }
};

NotificationQueue::NotificationQueue(MainLoop& loop, NotificationCenter& center)
    : m_loop(loop), m_center(center), m_waiting(std::make_shared<Waiting>())
{
}

void NotificationQueue::EnqueueNotification(Notification notification, PostingStyle style)
{
    if (style == PostingStyle::Now) {
        // Now skips the Waiting list: it neither coalesces nor is held back by one already
        // waiting.
        m_center.Post(notification.name, notification.object, std::move(notification.userInfo));
        return;
    }
    if (!m_waiting->Add(notification))
        return;
    // The task holds the list by shared pointer but the center by reference, so the center must
    // outlive any tasks still queued.
    m_loop.Post([waiting = m_waiting, &center = m_center, n = std::move(notification)]() mutable {
        // Off the list first: a notification enqueued by an observer is a new one.
        waiting->Remove(n);
        center.Post(n.name, n.object, std::move(n.userInfo));
    });
}

}  // namespace cocoa
