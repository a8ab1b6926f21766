#include "EngineWorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace engine_workers {

class CWorkerPool {
public:
    // Never destroyed: detached workers wait on it until the process ends.
    static CWorkerPool*& Shared()
    {
        static CWorkerPool* pool = [] {
            // A child of fork has none of the workers: it starts with a pool of its
            // own, since the parent's lock may have been held across the fork.
            pthread_atfork(nullptr, nullptr, [] { Shared() = new CWorkerPool; });
            return new CWorkerPool;
        }();
        return pool;
    }

    void Offer(COffer& offer)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        Grow(offer.m_wanted);
        m_offers.push_back(&offer);
        hold.unlock();
        m_wake.notify_all();
    }

    void Withdraw(COffer& offer)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (offer.m_withdrawn)
            return;
        offer.m_withdrawn = true;
        const auto at = std::find(m_offers.begin(), m_offers.end(), &offer);
        if (at != m_offers.end())
            m_offers.erase(at);
        m_done.wait(hold, [&] { return offer.m_running == 0; });
    }

private:
    // At least `wanted` workers, as many as can be started.
    void Grow(int wanted)
    {
        while (static_cast<int>(m_workers) < wanted) {
            try {
                std::thread(&CWorkerPool::Work, this).detach();
            } catch (...) {
                return;  // the callers do the work themselves
            }
            ++m_workers;
        }
    }

    void Work()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [&] { return !m_offers.empty(); });
            COffer& offer = *m_offers.front();
            ++offer.m_running;
            if (++offer.m_taken == offer.m_wanted)
                m_offers.pop_front();
            hold.unlock();
            offer.m_work();
            hold.lock();
            if (--offer.m_running == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<COffer*> m_offers;
    unsigned m_workers = 0;
};

COffer::COffer(int helpers, const std::function<void()>& work) : m_work(work), m_wanted(helpers)
{
    if (m_wanted > 0)
        CWorkerPool::Shared()->Offer(*this);
    else
        m_withdrawn = true;
}

COffer::~COffer() { Withdraw(); }

void COffer::Withdraw()
{
    if (!m_withdrawn)
        CWorkerPool::Shared()->Withdraw(*this);
}

}  // namespace engine_workers
