/*
 * Keeps one deadline per thread; each ExchangeDeadline tightens it while it lives and restores the
 * outer one when destroyed.
 */
#include "ExchangeDeadline.h"

#include <algorithm>

namespace {
thread_local std::optional<ExchangeDeadline::Clock::time_point> t_deadline;
}  // namespace

ExchangeDeadline::ExchangeDeadline(std::chrono::milliseconds limit) : m_outer(t_deadline)
{
    const Clock::time_point mine = Clock::now() + limit;
    // Inside a 1 s bound, a 5 s one still ends at 1 s.
    t_deadline = m_outer ? std::min(*m_outer, mine) : mine;
}

ExchangeDeadline::~ExchangeDeadline() { t_deadline = m_outer; }

std::optional<ExchangeDeadline::Clock::time_point> ExchangeDeadline::current() { return t_deadline; }
