/*
 * Tests that a NotificationQueue holds enqueued notifications until the MainLoop runs its pending
 * work, then posts them through the NotificationCenter on the loop's main thread. While a
 * notification waits, a second one with the same name and sender is dropped. PostingStyle::Now
 * skips the wait and posts at once. Notifications enqueued from other threads still arrive on the
 * main thread, even after the queue object has been destroyed.
 */
#include "NotificationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using cocoa::MainLoop;
using cocoa::Notification;
using cocoa::NotificationCenter;
using cocoa::NotificationQueue;
using cocoa::PostingStyle;

namespace {

// Two parallel records, one entry per delivery: the name joined to its text userInfo, and whether
// the loop reported it was on its main thread.
struct Heard {
    std::vector<std::string> names;
    std::vector<bool> onMain;
};

// The observer requires userInfo to hold a std::string, and the any_cast throws otherwise. Listen
// therefore suits only notifications that carry text.
void Listen(NotificationCenter& center, MainLoop& loop, Heard& heard, const std::string& name)
{
    center.AddObserver(name, nullptr, [&heard, &loop](const Notification& n) {
        heard.names.push_back(n.name + ":" + std::any_cast<std::string>(n.userInfo));
        heard.onMain.push_back(loop.IsMainThread());
    });
}

}  // namespace

TEST(NotificationQueue, PostsOnTheMainLoopLaterAndKeepsOneWaitingPerNameAndSender)
{
    MainLoop loop;
    NotificationCenter center;
    NotificationQueue queue(loop, center);
    Heard heard;
    Listen(center, loop, heard, "CancelStitching");
    Listen(center, loop, heard, "Other");
    int panel = 0, button = 0;

    queue.EnqueueNotification({"CancelStitching", &panel, std::string("first")});
    // This has the same name and sender as the waiting "first", so it is coalesced away and
    // "first" is what gets posted.
    queue.EnqueueNotification({"CancelStitching", &panel, std::string("coalesced")});
    // A different sender makes a separate waiting entry, so this one is kept.
    queue.EnqueueNotification({"CancelStitching", &button, std::string("other sender")});
    // Now posts synchronously. It is the only notification heard before the loop runs.
    queue.EnqueueNotification({"Other", &panel, std::string("now")}, PostingStyle::Now);
    EXPECT_EQ(heard.names, std::vector<std::string>{"Other:now"});

    loop.RunPending();
    EXPECT_EQ(heard.names, (std::vector<std::string>{"Other:now", "CancelStitching:first",
                                                     "CancelStitching:other sender"}));
    // Once posted, the same name waits again.
    queue.EnqueueNotification({"CancelStitching", &panel, std::string("again")});
    loop.RunPending();
    EXPECT_EQ(heard.names.back(), "CancelStitching:again");
}

TEST(NotificationQueue, NotificationsEnqueuedOnOtherThreadsArriveOnTheMainThread)
{
    MainLoop loop;
    NotificationCenter center;
    Heard heard;
    std::atomic<int> count{0};
    center.AddObserver("n", nullptr, [&](const Notification&) {
        heard.onMain.push_back(loop.IsMainThread());
        ++count;
    });
    {
        NotificationQueue queue(loop, center);
        std::vector<std::thread> threads;
        // Each thread enqueues with its own sender address, so the four notifications do not
        // coalesce and count must reach 4.
        int senders[4];
        for (int& sender : senders)
            threads.emplace_back([&queue, &sender] { queue.EnqueueNotification({"n", &sender, {}}); });
        for (auto& thread : threads)
            thread.join();
    }  // the queue may go before the loop has posted what it holds
    // RunUntil keeps running the loop until the predicate holds, or until the 30 second limit
    // passes, in which case it returns false.
    EXPECT_TRUE(loop.RunUntil([&] { return count == 4; }, 30s));
    EXPECT_EQ(heard.onMain, std::vector<bool>(4, true));
}
