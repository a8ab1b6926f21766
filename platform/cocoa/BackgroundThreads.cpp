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
    m_shared->idle.wait(lock, [&] { return m_shared->notifying == 0; });
}

void BackgroundThreads::Start(std::function<void()> work)
{
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->running;
    }
    try {
        std::thread([shared, work = std::move(work)] {
            struct Finish {
                std::shared_ptr<Shared> shared;
                ~Finish()
                {
                    std::function<void()> onFinished;
                    {
                        std::lock_guard<std::mutex> lock(shared->mutex);
                        --shared->running;
                        onFinished = shared->onFinished;
                        if (onFinished)
                            ++shared->notifying;
                    }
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
            } finish{shared};
            work();
        }).detach();
    } catch (...) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
        throw;
    }
}

std::size_t BackgroundThreads::Running() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}

bool BackgroundThreads::WaitUntilIdle(Duration timeout) const
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    return m_shared->idle.wait_for(lock, timeout, [&] { return m_shared->running == 0; });
}

}  // namespace cocoa
