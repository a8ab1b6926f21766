#pragma once
// Holds the signals that ask a program to end (TerminationSignals.h) off the calling
// thread, and the programs it starts, for as long as it lives: a card is updated whole
// or not at all. A signal that came meanwhile acts when the hold ends; Ctrl-\ then ends
// the program as SIGTERM would, with the status a shell reports, and leaves no core.

#include <csignal>

namespace updater {

class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;

private:
    sigset_t m_previousMask;
    struct sigaction m_previousQuit;
};

}  // namespace updater
