/*
 * Observers live as shared pointers in a vector in the order they were added. Post copies the
 * matching ones under the lock. It then calls each one unlocked, first checking under the lock
 * that it has not been removed in the meantime. Default is a function-local static, built on first
 * use.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace cocoa {

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::AddObserver(const std::string& name, const void* sender,
                                                               Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids start at 1 and are never reused, so removing a stale id finds nothing and does nothing.
    const ObserverId id = m_nextId++;
    m_observers.push_back(std::make_shared<Observer>(Observer{id, name, sender, std::move(handler)}));
    return id;
}

void NotificationCenter::RemoveObserver(ObserverId observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_observers.begin(), m_observers.end(),
                           [&](const std::shared_ptr<Observer>& o) { return o->id == observer; });
    if (it == m_observers.end())
        return;
    (*it)->removed = true;
    m_observers.erase(it);
}

void NotificationCenter::Post(const std::string& name, const void* object, std::any userInfo)
{
    const Notification notification{name, object, std::move(userInfo)};
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& observer : m_observers)
            if (observer->name == name && (observer->sender == nullptr || observer->sender == object))
                matching.push_back(observer);
    }
    // Handlers run unlocked: they may post, observe or stop observing themselves.
    for (const auto& observer : matching) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Checked just before each call: an observer removed by an earlier handler of the same
            // post is skipped, and one added during the post is not in the copy and does not hear
            // it.
            if (observer->removed)
                continue;
        }
        observer->handler(notification);
    }
}

}  // namespace cocoa
