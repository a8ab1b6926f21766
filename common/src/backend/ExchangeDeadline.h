#pragma once
// A bound on the exchanges the calling thread makes while it lives, for a thread that
// must not wait long (a window's): an exchange gives up at the deadline, the wait for
// another thread's exchange included, and fails as any failed exchange. A backend that
// has not answered by then is ended, as one past the channel's own reply limit.

#include <chrono>
#include <optional>

class ExchangeDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExchangeDeadline(std::chrono::milliseconds limit);
    ~ExchangeDeadline();
    ExchangeDeadline(const ExchangeDeadline&) = delete;
    ExchangeDeadline& operator=(const ExchangeDeadline&) = delete;

    // The calling thread's deadline, when one lives.
    static std::optional<Clock::time_point> current();

private:
    std::optional<Clock::time_point> m_outer;
};
