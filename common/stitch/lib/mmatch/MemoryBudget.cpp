/*
 * Implements the shared budget under one mutex. Take waits only while another search is under way
 * and the bytes would overflow either limit, and it checks canceled() at each wake, from Give or
 * every 20 ms. Give returns a search's bytes, books what it keeps, and wakes all waiters.
 */
#include "MemoryBudget.h"

#include <chrono>

namespace {
// Measured pyramid bytes per pixel of the image searched, with a margin.
constexpr std::int64_t kPyramidBytesPerPixel = 26;
constexpr auto kCancelPoll = std::chrono::milliseconds(20);
}  // namespace

bool CMemoryBudget::Take(std::int64_t bytes, const std::function<bool()>& canceled)
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_working > 0 && (m_kept + m_working + bytes > m_budget || m_working + bytes > m_searchBudget)) {
        if (canceled())
            return false;
        m_freed.wait_for(hold, kCancelPoll);
    }
    m_working += bytes;
    return true;
}

void CMemoryBudget::Give(std::int64_t taken, std::int64_t kept)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_working -= taken;
        m_kept += kept;
    }
    m_freed.notify_all();
}

std::int64_t SearchWorkingBytes(int rows, int cols, int bands)
{
    const std::int64_t pixels = static_cast<std::int64_t>(rows) * cols;
    // A 1000 x 1000 image of 3 bands takes 10^6 * (12 + 26) = 38,000,000 bytes.
    return pixels * (bands * static_cast<std::int64_t>(sizeof(float)) + kPyramidBytesPerPixel);
}
