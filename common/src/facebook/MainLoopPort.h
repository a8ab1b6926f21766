#pragma once
// What the Facebook code needs of a program's main loop: work handed over from other
// threads, and repeating timers. Everything the port runs, it runs on the main thread.

#include <cstdint>
#include <functional>

namespace facebook {

class IMainLoopPort {
public:
    using TimerId = std::uint64_t;

    virtual ~IMainLoopPort() = default;
    // Safe from any thread; closures run in the order they were posted.
    virtual void Post(std::function<void()> work) = 0;
    // A timer that fires first after `firstSeconds`, then every `intervalSeconds`.
    virtual TimerId StartTimer(double firstSeconds, double intervalSeconds, std::function<void()> tick) = 0;
    // The timer fires no more, also when stopped from inside its own tick.
    virtual void StopTimer(TimerId timer) = 0;
};

}  // namespace facebook
