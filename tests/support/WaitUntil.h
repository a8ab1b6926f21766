#pragma once
// Waiting for state another thread changes: poll until it shows or a generous
// deadline passes, instead of sleeping and hoping.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// True as soon as condition() holds; false when it still does not after timeout.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A call that runs on a thread of its own, for calls that block until another thread
// acts. A call still running at destruction is left to itself (its test has failed).
class CBackgroundCall {
public:
    explicit CBackgroundCall(std::function<void()> call)
        : m_done(std::make_shared<std::atomic<bool>>(false)),
          m_thread([done = m_done, call = std::move(call)] {
              call();
              *done = true;
          })
    {
    }
    ~CBackgroundCall()
    {
        if (*m_done)
            m_thread.join();
        else
            m_thread.detach();
    }
    CBackgroundCall(const CBackgroundCall&) = delete;
    CBackgroundCall& operator=(const CBackgroundCall&) = delete;

    bool Done() const { return *m_done; }
    bool Finishes(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return WaitUntil([this] { return Done(); }, timeout);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_done;
    std::thread m_thread;
};
