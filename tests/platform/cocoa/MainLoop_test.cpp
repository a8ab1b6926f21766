/*
 * Tests MainLoop and BackgroundThreads. MainLoop runs closures posted from any thread on its own
 * thread, keeping the order of each poster. Its timers fire after a first delay and then at each
 * interval, measured against a clock that a ManualClock can replace for exact timing. Run ends on
 * Stop and RunUntil ends on its deadline, and an idle loop waits instead of spinning.
 * BackgroundThreads counts named running threads, calls its finish notice, here Wake, as each one
 * ends, and waits for notices under way when it is destroyed.
 */
#include "BackgroundThreads.h"
#include "MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using cocoa::BackgroundThreads;
using cocoa::MainLoop;
using cocoa::ManualClock;

TEST(MainLoop, ClosuresPostedFromManyThreadsRunInOrderOnTheMainThread)
{
    MainLoop loop;
    std::vector<int> seen[4];
    std::atomic<int> offMain{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                loop.Post([&, t, i] {
                    // Counts any closure that runs off the loop's own thread; the test expects
                    // zero.
                    if (!loop.IsMainThread())
                        ++offMain;
                    seen[t].push_back(i);
                    ++ran;
                });
        });
    // RunUntil processes work until the predicate holds or 30 seconds pass.
    EXPECT_TRUE(loop.RunUntil([&] { return ran == 400; }, 30s));
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(offMain, 0);
    for (const auto& one : seen) {
        ASSERT_EQ(one.size(), 100u);
        // Order is checked per poster only; closures from different posters may interleave.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(one[i], i);
    }
}

TEST(MainLoop, TimersFireAfterTheirFirstDelayThenEveryIntervalUntilInvalidated)
{
    ManualClock clock;
    MainLoop loop(clock);
    std::vector<int> ticks;
    auto elapsedMs = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
    };
    MainLoop::TimerId repeating = 0;
    // Added from another thread, as an uploader started on a command thread does.
    std::thread([&] { repeating = loop.AddTimer(500ms, 200ms, [&] { ticks.push_back(elapsedMs()); }); }).join();
    int once = 0;
    // An interval of zero makes the timer fire once.
    loop.AddTimer(300ms, 0ms, [&] { ++once; });

    // Twelve steps of 100 ms reach 1200 ms. The repeating timer fires at 500, 700, 900 and 1100,
    // and the one-shot timer fires at 300.
    for (int step = 0; step < 12; ++step) {
        clock.Advance(100ms);
        loop.RunPending();
    }
    EXPECT_EQ(ticks, (std::vector<int>{500, 700, 900, 1100}));
    EXPECT_EQ(once, 1);

    loop.Invalidate(repeating);
    clock.Advance(1s);
    loop.RunPending();
    EXPECT_EQ(ticks.size(), 4u);
}

TEST(MainLoop, LateRepeatingTimerFiresOnceAndKeepsItsRhythm)
{
    ManualClock clock;
    MainLoop loop(clock);
    int fired = 0;
    loop.AddTimer(100ms, 100ms, [&] { ++fired; });
    // At 450 ms the timer first due at 100 ms is 350 ms late. It fires once, not three or four
    // times, and the next due time stays on the 100 ms grid, so at 499 ms nothing fires and at 500
    // ms it fires again.
    clock.Advance(450ms);
    loop.RunPending();
    EXPECT_EQ(fired, 1);
    clock.Advance(49ms);
    loop.RunPending();
    EXPECT_EQ(fired, 1);
    clock.Advance(1ms);
    loop.RunPending();
    EXPECT_EQ(fired, 2);
}

TEST(MainLoop, TimerMayInvalidateItselfAndPostWork)
{
    ManualClock clock;
    MainLoop loop(clock);
    int fired = 0;
    bool posted = false;
    MainLoop::TimerId id = 0;
    // id is captured by reference, so the callback sees the value assigned once AddTimer returns.
    id = loop.AddTimer(10ms, 10ms, [&] {
        ++fired;
        loop.Invalidate(id);
        loop.Post([&] { posted = true; });
    });
    // Ten intervals have passed, yet the timer fires only once because it invalidates itself. The
    // extra RunPending gives the posted closure a chance to run.
    clock.Advance(100ms);
    loop.RunPending();
    loop.RunPending();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(posted);
}

TEST(MainLoop, RunEndsOnStopFromAnotherThreadAndRunUntilOnItsDeadline)
{
    MainLoop loop;
    // Stop is posted from another thread, so Run returns only once that closure has run on the
    // loop.
    std::thread stopper([&] { loop.Post([&] { loop.Stop(); }); });
    loop.Run();
    stopper.join();

    const auto start = std::chrono::steady_clock::now();
    // With a predicate that never holds, RunUntil returns false, and not before the deadline has
    // passed.
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(MainLoop, AnIdleLoopSleepsUntilWorkComesHoweverFarItsDeadline)
{
    // Both an unbounded timeout and a century-long one must still let the loop block until the
    // post arrives.
    for (const cocoa::Duration timeout : {cocoa::Duration::max(), cocoa::Duration(std::chrono::hours(24 * 365 * 100))}) {
        MainLoop loop;
        bool ended = false;
        int checks = 0;
        // The idle time only gives a spinning loop room to show: a loop that waits
        // checks once at the start and once after the task, however long it idles.
        std::thread poster([&] {
            std::this_thread::sleep_for(200ms);
            loop.Post([&] { ended = true; });
        });
        EXPECT_TRUE(loop.RunUntil([&] { ++checks; return ended; }, timeout));
        poster.join();
        EXPECT_LE(checks, 10) << timeout.count();
    }
}

TEST(BackgroundThreads, CountsAndNamesEachThreadUntilItsWorkEndsAndWakesTheLoop)
{
    MainLoop loop;
    // The finish notice wakes the loop, so that RunUntil checks Running again as each thread ends.
    BackgroundThreads threads([&] { loop.Wake(); });
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    std::thread::id mainId = std::this_thread::get_id();
    std::atomic<int> onMain{0};
    for (const char* name : {"b", "a", "b"})
        threads.Start(name, [&] {
            if (std::this_thread::get_id() == mainId)
                ++onMain;
            while (!release)
                std::this_thread::yield();
            ++finished;
        });
    EXPECT_EQ(threads.Running(), 3u);
    // Names come back sorted, and duplicates are kept.
    EXPECT_EQ(threads.RunningNames(), (std::vector<std::string>{"a", "b", "b"}));
    // All three threads are still held, so the wait times out.
    EXPECT_FALSE(threads.WaitUntilIdle(20ms));
    release = true;
    EXPECT_TRUE(loop.RunUntil([&] { return threads.Running() == 0; }, 30s));
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(onMain, 0);
    EXPECT_TRUE(threads.WaitUntilIdle(0ms));
    EXPECT_TRUE(threads.RunningNames().empty());
}

TEST(BackgroundThreads, WorkThatThrowsStillStopsCounting)
{
    BackgroundThreads threads;
    // An escaping exception would end the process: the work is the caller's to guard.
    threads.Start("throws", [] {
        try {
            throw std::runtime_error("x");
        } catch (...) {
        }
    });
    EXPECT_TRUE(threads.WaitUntilIdle(30s));
    EXPECT_TRUE(threads.RunningNames().empty());
}

TEST(BackgroundThreads, GoingAwayWaitsForFinishNoticesUnderWay)
{
    for (int i = 0; i < 10; ++i) {
        auto noticed = std::make_unique<std::atomic<int>>(0);
        {
            // The notice sleeps before counting, so it may still be running when WaitUntilIdle
            // returns.
            BackgroundThreads threads([&] {
                std::this_thread::sleep_for(5ms);
                ++*noticed;
            });
            threads.Start("nothing", [] {});
            ASSERT_TRUE(threads.WaitUntilIdle(30s));
        }
        // The count reaches one, because destroying threads waits for a finish notice that is
        // under way.
        EXPECT_EQ(*noticed, 1);
    }
}
