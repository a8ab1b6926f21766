#pragma once
// performSelectorInBackground: each piece of work on a new thread of its own, never
// joined, but counted and named, so that termination can wait until none runs and say
// what still does.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Clock.h"

namespace cocoa {

class BackgroundThreads {
public:
    // onFinished runs on each thread after its work, once it no longer counts
    // (a main loop's Wake, say); never after this object is gone.
    explicit BackgroundThreads(std::function<void()> onFinished = {});
    // Waits for onFinished calls under way; threads still working run on, uncounted.
    ~BackgroundThreads();
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // name: what the work is, for a person ("morvstitch"). Throws std::system_error
    // when no thread can be started.
    void Start(std::string name, std::function<void()> work);

    std::size_t Running() const;
    // The names of the work under way, in order, one per thread.
    std::vector<std::string> RunningNames() const;
    // True once none runs; false when timeout passed first.
    bool WaitUntilIdle(Duration timeout) const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t running = 0;
        std::multiset<std::string> names;
        std::size_t notifying = 0;  // threads inside onFinished
        std::function<void()> onFinished;
    };
    // Held by every thread too: one that outlives this object still finds its counter.
    std::shared_ptr<Shared> m_shared;
};

}  // namespace cocoa
