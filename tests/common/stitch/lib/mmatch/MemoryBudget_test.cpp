/*
 * Checks how CMemoryBudget decides whether a search may start, and how SearchWorkingBytes sizes a
 * search. The budget is built from a total and a share for searches. Take reserves bytes and runs
 * a cancel test instead of waiting. Give returns a search's bytes and keeps some of them for the
 * rest of the run. A search always starts when no other search is under way, even past the total
 * or the share.
 */
#include "MemoryBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A Take that would have to wait reports false at once when the run is canceled.
bool TakeUnlessWaiting(CMemoryBudget& budget, std::int64_t bytes)
{
    // The cancel test always answers true, so a Take that cannot start at once returns false
    // instead of blocking the test.
    return budget.Take(bytes, [] { return true; });
}

TEST(MemoryBudget, SearchesStartWhileTheyFitAndOneAlwaysMay)
{
    CMemoryBudget budget(100, 100);
    EXPECT_TRUE(TakeUnlessWaiting(budget, 150)) << "alone, even a search beyond the budget runs";
    EXPECT_FALSE(TakeUnlessWaiting(budget, 1));
    budget.Give(150, 0);
    EXPECT_TRUE(TakeUnlessWaiting(budget, 60));
    EXPECT_TRUE(TakeUnlessWaiting(budget, 40));
    EXPECT_FALSE(TakeUnlessWaiting(budget, 1)) << "the budget is full";
    // The budget now holds 60 under way plus 30 kept, which is 90 of 100, so only a 10-byte search
    // still fits.
    budget.Give(40, 30);  // keeps 30 for the rest of the run
    EXPECT_TRUE(TakeUnlessWaiting(budget, 10));
    EXPECT_FALSE(TakeUnlessWaiting(budget, 1)) << "60 + 10 under way and 30 kept";
    budget.Give(60, 0);
    budget.Give(10, 0);
    // Only the 30 kept bytes remain and no search is under way, so a 500-byte search starts
    // anyway.
    EXPECT_TRUE(TakeUnlessWaiting(budget, 500)) << "kept pixels alone never stop a search";
}

TEST(MemoryBudget, SearchesAtOnceKeepToTheirShare)
{
    CMemoryBudget budget(100, 50);
    EXPECT_TRUE(TakeUnlessWaiting(budget, 30));
    EXPECT_TRUE(TakeUnlessWaiting(budget, 20));
    EXPECT_FALSE(TakeUnlessWaiting(budget, 1)) << "the searches' share is full, the budget is not";
    budget.Give(20, 20);
    // 30 under way plus 20 reaches the share of 50 exactly. Counting the 20 kept bytes, the total
    // is 70 of 100, so both limits hold.
    EXPECT_TRUE(TakeUnlessWaiting(budget, 20)) << "kept pixels do not count against the share";
    budget.Give(30, 0);
    budget.Give(20, 0);
    EXPECT_TRUE(TakeUnlessWaiting(budget, 70)) << "alone, a search beyond the share runs";
}

TEST(MemoryBudget, AWaitingSearchStartsWhenAnotherGivesBack)
{
    CMemoryBudget budget(100, 100);
    ASSERT_TRUE(TakeUnlessWaiting(budget, 80));
    std::atomic<bool> started{false};
    std::thread waiting([&] {
        // This cancel test never cancels, so Take blocks until the Give below frees room. If Give
        // runs first, Take succeeds at once, so the result is true either way.
        started = budget.Take(50, [] { return false; });
    });
    budget.Give(80, 0);
    waiting.join();
    EXPECT_TRUE(started.load());
}

TEST(MemoryBudget, WorkingBytesGrowWithThePixelsAndBands)
{
    EXPECT_EQ(SearchWorkingBytes(0, 100, 3), 0);
    EXPECT_GT(SearchWorkingBytes(100, 100, 3), SearchWorkingBytes(100, 100, 1));
    EXPECT_EQ(SearchWorkingBytes(200, 100, 3), 2 * SearchWorkingBytes(100, 100, 3));
    // 100000 * 100000 * 3 exceeds 32 bits, so a product taken in int would wrap.
    EXPECT_GT(SearchWorkingBytes(100000, 100000, 3), std::int64_t(1) << 33) << "no overflow";
}

}  // namespace
