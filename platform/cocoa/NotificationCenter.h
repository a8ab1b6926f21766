#pragma once
// NSNotificationCenter: a name posted with an object reaches, on the posting thread,
// every observer of that name whose sender is that object or any.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cocoa {

struct Notification {
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // sender null: from any sender.
    ObserverId AddObserver(const std::string& name, const void* sender, Handler handler);
    // Once it returns, the handler is not called again (unless it is running on
    // another thread right now).
    void RemoveObserver(ObserverId observer);

    void Post(const std::string& name, const void* object, std::any userInfo = {});

private:
    struct Observer {
        ObserverId id;
        std::string name;
        const void* sender;
        Handler handler;
        bool removed = false;
    };

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Observer>> m_observers;
    ObserverId m_nextId = 1;
};

}  // namespace cocoa
