/*
 * Runs each piece of work on a detached thread, while a state block shared by this object and
 * every thread counts and names them. Start registers the work before the thread exists. After the
 * work, a Finish guard unregisters it, wakes waiters, then calls onFinished, counted in notifying
 * so that the destructor can wait those calls out.
 */
#include "BackgroundThreads.h"

#include <thread>

namespace cocoa {

BackgroundThreads::BackgroundThreads(std::function<void()> onFinished) : m_shared(std::make_shared<Shared>())
{
    m_shared->onFinished = std::move(onFinished);
}

BackgroundThreads::~BackgroundThreads()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->onFinished = nullptr;
    // Clearing onFinished first means no thread that finishes from here on calls it, so the wait
    // only covers calls already under way.
    m_shared->idle.wait(lock, [&] { return m_shared->notifying == 0; });
}

void BackgroundThreads::Start(std::string name, std::function<void()> work)
{
    std::shared_ptr<Shared> shared = m_shared;
    std::multiset<std::string>::iterator named;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->running;
        // The iterator is kept so that each thread erases its own entry, even when two pieces of
        // work share a name.
        named = shared->names.insert(std::move(name));
    }
    try {
        std::thread([shared, named, work = std::move(work)] {
            // Finish's destructor runs after work returns, so the thread stops counting before
            // onFinished is called.
            struct Finish {
                std::shared_ptr<Shared> shared;
                std::multiset<std::string>::iterator named;
                ~Finish()
                {
                    std::function<void()> onFinished;
                    {
                        std::lock_guard<std::mutex> lock(shared->mutex);
                        --shared->running;
                        shared->names.erase(named);
                        onFinished = shared->onFinished;
                        if (onFinished)
                            ++shared->notifying;
                    }
                    // Waiters on running, such as WaitUntilIdle, wake here, before onFinished
                    // runs.
                    shared->idle.notify_all();
                    if (!onFinished)
                        return;
                    onFinished();
                    {
                        std::lock_guard<std::mutex> lock(shared->mutex);
                        --shared->notifying;
                    }
                    shared->idle.notify_all();
                }
            } finish{shared, named};
            work();
        }).detach();
    } catch (...) {
        // When the thread cannot be created, the registration is undone before the error is passed
        // on.
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
        shared->names.erase(named);
        throw;
    }
}

std::size_t BackgroundThreads::Running() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}

std::vector<std::string> BackgroundThreads::RunningNames() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return std::vector<std::string>(m_shared->names.begin(), m_shared->names.end());
}

bool BackgroundThreads::WaitUntilIdle(Duration timeout) const
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    return m_shared->idle.wait_for(lock, timeout, [&] { return m_shared->running == 0; });
}

}  // namespace cocoa
