#pragma once
// NSNotificationQueue: notifications enqueued now are posted later, on the main
// loop's thread, through a notification center. One waiting notification of a name
// and sender stands for every later one of the same name and sender.

#include <memory>

#include "MainLoop.h"
#include "NotificationCenter.h"

namespace cocoa {

enum class PostingStyle { WhenIdle, ASAP, Now };

class NotificationQueue {
public:
    explicit NotificationQueue(MainLoop& loop, NotificationCenter& center = NotificationCenter::Default());
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Now: posted at once on the calling thread. ASAP and WhenIdle: posted by the main
    // loop after what it is running, unless one of the same name and sender still
    // waits. Any thread.
    void EnqueueNotification(Notification notification, PostingStyle style = PostingStyle::ASAP);

private:
    struct Waiting;

    MainLoop& m_loop;
    NotificationCenter& m_center;
    // Shared with the posts under way, so a queue may go before its loop has run them.
    std::shared_ptr<Waiting> m_waiting;
};

}  // namespace cocoa
