/*
 * Checks that ExchangeLock lets its owner lock again, makes another thread's try_lock_for give up
 * at its limit, and makes lock wait until every hold of the owner is released.
 */
#include "ExchangeLock.h"


#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

TEST(BackendExchangeLock, OwnerLocksAgainOthersWaitOrGiveUp)
{
    ExchangeLock lock;
    lock.lock();
    ASSERT_TRUE(lock.try_lock_for(0ms));  // the owner again
    lock.unlock();

    bool other_got_it = true;
    // The owner still holds the lock once, after locking twice and unlocking once.
    std::thread refused([&] { other_got_it = lock.try_lock_for(50ms); });
    refused.join();
    EXPECT_FALSE(other_got_it);

    std::atomic<bool> taken{false};
    std::thread waiting([&] {
        lock.lock();
        taken = true;
        lock.unlock();
    });
    // This cannot be true yet, because the main thread still holds the lock.
    EXPECT_FALSE(taken.load());
    lock.unlock();
    waiting.join();
    EXPECT_TRUE(taken.load());
    EXPECT_TRUE(lock.try_lock_for(0ms));
    lock.unlock();
}
