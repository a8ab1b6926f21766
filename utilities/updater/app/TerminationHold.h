#pragma once
// Holds SIGTERM, SIGINT and SIGHUP off the calling thread, and the programs it starts,
// for as long as it lives: a card is updated whole or not at all. A signal that came
// meanwhile acts when the hold ends.

#include <csignal>

namespace updater {

class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;

private:
    sigset_t m_previous;
};

}  // namespace updater
